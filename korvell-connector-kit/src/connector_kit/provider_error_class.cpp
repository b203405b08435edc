#include "connector_kit/provider_error_class.hpp"

#include <array>

#include "model/enum_names.hpp"

namespace korvell::connector_kit {

namespace {

constexpr std::array<std::string_view, 14> kWireWords = {"auth_failed",
                                                         "forbidden",
                                                         "payment_required",
                                                         "invalid_input",
                                                         "rate_limited",
                                                         "provider_unavailable",
                                                         "provider_error",
                                                         "provider_circuit_open",
                                                         "provider_response_lost",
                                                         "response_too_large",
                                                         "stopped",
                                                         "credential_unavailable",
                                                         "answer_mismatch",
                                                         "internal"};

// Circuit-open shares its label with provider_unavailable on purpose: to the
// user both mean the provider could not be reached.
constexpr std::array<std::string_view, 14> kLabels = {"Unauthenticated",
                                                      "Forbidden",
                                                      "Payment required",
                                                      "Invalid input",
                                                      "Rate limited",
                                                      "Provider unavailable",
                                                      "Provider error",
                                                      "Provider unavailable",
                                                      "Provider response lost",
                                                      "Answer too large",
                                                      "Stopped",
                                                      "Key unavailable",
                                                      "Unusable answer",
                                                      "Internal error"};

}  // namespace

std::string_view provider_error_wire_word(ProviderErrorClass c) { return model::enum_name(kWireWords, c); }

std::string_view provider_error_label(ProviderErrorClass c) { return model::enum_name(kLabels, c); }

std::optional<ProviderErrorClass> parse_provider_error_class(std::string_view text) {
  return model::enum_from_name<ProviderErrorClass>(kWireWords, text);
}

ProviderErrorClass error_class_for_status(std::optional<std::uint16_t> status) {
  if (!status) return ProviderErrorClass::ProviderUnavailable;
  switch (*status) {
    case 401:
      return ProviderErrorClass::AuthFailed;
    case 402:
      return ProviderErrorClass::PaymentRequired;
    case 403:
      return ProviderErrorClass::Forbidden;
    case 408:
      return ProviderErrorClass::ProviderUnavailable;
    case 429:
      return ProviderErrorClass::RateLimited;
    default:
      break;
  }
  if (*status >= 400 && *status <= 499) return ProviderErrorClass::InvalidInput;
  return ProviderErrorClass::ProviderUnavailable;
}

}  // namespace korvell::connector_kit
