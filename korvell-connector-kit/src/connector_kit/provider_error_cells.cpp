#include "connector_kit/provider_error_cells.hpp"

#include "connector_kit/provider_answers.hpp"
#include "connector_kit/provider_catalog.hpp"
#include "connector_kit/result_contract.hpp"
#include "connector_kit/result_markers.hpp"
#include "model/unicode_text.hpp"
#include "platform/unicode/properties.hpp"
#include "platform/unicode/text_length.hpp"

namespace korvell::connector_kit {

namespace json = platform::json;

namespace {

constexpr std::string_view kRedacted = "[REDACTED]";

bool holds_any(std::string_view text, std::span<const std::string> secrets) {
  for (const auto& secret : secrets) {
    if (!secret.empty() && text.find(secret) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

std::string problem_page_link(ProviderErrorClass error_class, std::string_view origin) {
  return std::string(origin) + "/problems/" + std::string(provider_error_wire_word(error_class));
}

std::string provider_error_message(ProviderErrorClass error_class, const std::optional<std::string>& display_name) {
  const std::string p = display_name.value_or("The provider");
  using E = ProviderErrorClass;
  switch (error_class) {
    case E::AuthFailed:
      return p + " didn't recognise your API key. Check it in Settings \u2192 Integrations.";
    case E::Forbidden:
      return (display_name ? "Your " + *display_name + " account" : std::string("Your account")) +
             " isn't allowed to use this endpoint or plan.";
    case E::PaymentRequired:
      return p + " says your account is out of credits or needs billing.";
    case E::InvalidInput:
      return p + " couldn't use this row's input.";
    case E::RateLimited:
      return p + " rate-limited this row. Nothing was charged; run it again.";
    case E::ProviderUnavailable:
      return p + " had a temporary error. Run this row again.";
    case E::ProviderError:
      return p + " returned an error for this row. Run it again later.";
    case E::ProviderCircuitOpen:
      return "Not sent: " + display_name.value_or("the provider") +
             " was returning errors, so we paused this job. Nothing was charged.";
    case E::ProviderResponseLost:
      return p + " did not answer in time, so this row has no result. " + p +
             " may still bill your key if it processed the request.";
    case E::ResponseTooLarge:
      return p + " answered, but the answer was too large to store. Your key may have been charged for this call.";
    case E::Stopped:
      return "Stopped before this row ran. Nothing was charged.";
    case E::CredentialUnavailable:
      return "Korvell couldn't use " +
             (display_name ? "your " + *display_name + " API key" : std::string("your API key")) +
             ". Check it in Settings \u2192 Integrations.";
    case E::AnswerMismatch:
      return "The answer could not be used: it was cut short, refused, or did not match the fields you asked for. "
             "Check the output fields or the prompt.";
    case E::Internal:
      return "Something went wrong on our side. Run this row again.";
  }
  return "Something went wrong on our side. Run this row again.";
}

ResultCellError provider_error_for_class(ProviderErrorClass error_class, std::string_view provider_id) {
  return ResultCellError{problem_page_link(error_class), std::string(provider_error_label(error_class)),
                         provider_error_message(error_class, provider_display_name(provider_id)), error_class};
}

json::Value single_member_object(std::string_view key, json::Value value) {
  json::Object object;
  object.append(std::string(key), std::move(value));
  return object;
}

json::Value provider_error_json(const json::Value& answer, const ResultCellError& error) {
  json::Value base = answer.is_object() ? answer : single_member_object(kResponseKey, answer);
  json::Object marker;
  marker.append("type", error.link);
  marker.append("class", std::string(provider_error_wire_word(error.error_class)));
  marker.append("label", error.label);
  marker.append("message", error.message);
  base.as_object().set(std::string(kErrorKey), std::move(marker));
  return base;
}

ErrorResponseCell provider_error_response_cell(const DeclaredConnector& connector, std::string_view method_id,
                                               std::uint16_t status, const json::Value& body,
                                               ProviderErrorClass error_class) {
  (void)method_id;  // the omissions are the provider's, whatever the method
  const std::string provider_id = connector.provider_identity().provider_id;
  json::Value answer = answer_cell_object(body, status);
  remove_json_pointers(answer, connector.stored_omissions());
  ResultCellError error = provider_error_for_class(error_class, provider_id);
  if (error_class == ProviderErrorClass::InvalidInput) {
    if (auto explanation = connector.error_message_from_answer(status, body)) {
      const auto name = provider_display_name(provider_id);
      std::string message = name.value_or("The provider") +
                            " refused this row's input: " + std::string(model::trim_unicode(*explanation));
      std::string cleaned;
      for (const auto& scalar : platform::unicode::Utf8Scalars(message)) {
        if (platform::unicode::is_control(scalar.value)) {
          cleaned.push_back(' ');
        } else {
          cleaned.append(message, scalar.offset, scalar.length);
        }
      }
      error.message = std::string(platform::unicode::truncate_chars(cleaned, kMaxErrorMessageChars));
    }
  }
  return ErrorResponseCell{error_class, provider_error_json(answer, error)};
}

model::CellValue error_answer_cell(const json::Value& body, std::uint16_t status) {
  json::Value cell;
  if (body.is_object()) {
    cell = body;
    cell.as_object().set(std::string(kHttpStatusKey), json::Value(static_cast<std::uint32_t>(status)));
  } else {
    json::Object object;
    object.append(std::string(kHttpStatusKey), json::Value(static_cast<std::uint32_t>(status)));
    object.append(std::string(kResponseKey), body);
    cell = std::move(object);
  }
  return *model::json_to_cell_value(cell);
}

std::string redact_secrets_in_text(std::string_view text, std::span<const std::string> secrets) {
  std::string current(text);
  for (const auto& secret : secrets) {
    if (secret.empty()) continue;
    std::string next;
    std::size_t at = 0;
    while (true) {
      const std::size_t found = current.find(secret, at);
      if (found == std::string::npos) break;
      next.append(current, at, found - at);
      next.append(kRedacted);
      at = found + secret.size();
    }
    next.append(current, at);
    current = std::move(next);
  }
  return current;
}

void redact_secrets_in_json(json::Value& value, std::span<const std::string> secrets) {
  switch (value.kind()) {
    case json::Kind::String:
      if (holds_any(value.as_string(), secrets)) value.as_string() = redact_secrets_in_text(value.as_string(), secrets);
      break;
    case json::Kind::Array:
      for (auto& element : value.as_array()) redact_secrets_in_json(element, secrets);
      break;
    case json::Kind::Object: {
      json::Object& object = value.as_object();
      bool renamed = false;
      for (const auto& [name, member] : object) renamed = renamed || holds_any(name, secrets);
      if (renamed) {
        json::Object rebuilt;
        for (auto& [name, member] : object) rebuilt.set(redact_secrets_in_text(name, secrets), std::move(member));
        object = std::move(rebuilt);
      }
      for (auto& [name, member] : object) redact_secrets_in_json(member, secrets);
      break;
    }
    default:
      break;
  }
}

}  // namespace korvell::connector_kit
