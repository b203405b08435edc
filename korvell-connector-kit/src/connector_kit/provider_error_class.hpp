// ProviderErrorClass: the one class of every failed provider call. Result
// cells and run outcomes carry it as its wire word, which is also the last
// segment of the class's problem-page link, so the wire words are a stored
// format. The label is the short name shown with an error cell.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace korvell::connector_kit {

enum class ProviderErrorClass : std::uint8_t {
  AuthFailed,
  Forbidden,
  PaymentRequired,
  InvalidInput,
  RateLimited,
  ProviderUnavailable,
  ProviderError,
  ProviderCircuitOpen,
  ProviderResponseLost,
  ResponseTooLarge,
  Stopped,
  CredentialUnavailable,
  AnswerMismatch,
  Internal,
};

// "auth_failed" ... "internal".
std::string_view provider_error_wire_word(ProviderErrorClass c);
// "Unauthenticated" ... "Internal error".
std::string_view provider_error_label(ProviderErrorClass c);
// Exact, case-sensitive comparison with the wire words.
std::optional<ProviderErrorClass> parse_provider_error_class(std::string_view text);
// The class of an HTTP failure; no status means no answer arrived.
ProviderErrorClass error_class_for_status(std::optional<std::uint16_t> status);

}  // namespace korvell::connector_kit
