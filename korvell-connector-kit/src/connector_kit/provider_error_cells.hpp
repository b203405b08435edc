// The error record of a failed provider call and how it sits in a result
// cell: the user's sentence per error class, the problem-page link (one
// origin setting + "/problems/" + the class word), the cell built from a
// provider's HTTP error answer, and the redaction of secrets in answers
// before they are stored.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "connector_kit/declared_connector.hpp"
#include "connector_kit/provider_error_class.hpp"
#include "model/cell_value.hpp"
#include "platform/json/value.hpp"

namespace korvell::connector_kit {

// The origin of the maker's problem pages. A setting: callers may pass their own.
inline constexpr std::string_view kProblemPageOrigin = "https://korvell.com";

// The longest message of an error record, in characters.
inline constexpr std::size_t kMaxErrorMessageChars = 200;

struct ResultCellError {
  std::string link;
  std::string label;
  std::string message;
  ProviderErrorClass error_class = ProviderErrorClass::Internal;
  bool operator==(const ResultCellError&) const = default;
};

std::string problem_page_link(ProviderErrorClass error_class, std::string_view origin = kProblemPageOrigin);

// The user's sentence for a class, naming the provider ("The provider" when
// there is no display name).
std::string provider_error_message(ProviderErrorClass error_class, const std::optional<std::string>& display_name);
// Link, label and the sentence with the provider's display name.
ResultCellError provider_error_for_class(ProviderErrorClass error_class, std::string_view provider_id);
// The answer object (or {"response": answer}) with "_korvell_error" set.
platform::json::Value provider_error_json(const platform::json::Value& answer, const ResultCellError& error);
platform::json::Value single_member_object(std::string_view key, platform::json::Value value);

struct ErrorResponseCell {
  ProviderErrorClass error_class = ProviderErrorClass::Internal;
  platform::json::Value cell;
};
// A provider answered with an HTTP error of an already chosen class.
ErrorResponseCell provider_error_response_cell(const DeclaredConnector& connector, std::string_view method_id,
                                               std::uint16_t status, const platform::json::Value& body,
                                               ProviderErrorClass error_class);

// The body with "http_status" set, or {"http_status": N, "response": body}.
model::CellValue error_answer_cell(const platform::json::Value& body, std::uint16_t status);

// Every occurrence of each non-empty secret replaced by "[REDACTED]", in
// list order.
std::string redact_secrets_in_text(std::string_view text, std::span<const std::string> secrets);
// The same in every string and member name of the value.
void redact_secrets_in_json(platform::json::Value& value, std::span<const std::string> secrets);

}  // namespace korvell::connector_kit
