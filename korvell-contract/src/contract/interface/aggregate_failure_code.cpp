#include "contract/interface/aggregate_failure_code.hpp"

#include <array>

namespace korvell::contract {

namespace {

struct CodeEntry {
  AggregateFailureCode code;
  std::string_view text;
  std::uint16_t http_status;
};

constexpr std::array<CodeEntry, 8> kCodes = {{
    {AggregateFailureCode::FormulaOverride, "aggregate_formula_override", 422},
    {AggregateFailureCode::ScanCeiling, "aggregate-scan-ceiling", 422},
    {AggregateFailureCode::Timeout, "aggregate-timeout", 504},
    {AggregateFailureCode::Overflow, "aggregate-overflow", 422},
    {AggregateFailureCode::InvalidRequest, "invalid_request", 422},
    {AggregateFailureCode::NotFound, "not_found", 404},
    {AggregateFailureCode::JsonPathOverflow, "aggregate-json-path-overflow", 422},
    {AggregateFailureCode::Unavailable, "aggregate-unavailable", 503},
}};

}  // namespace

std::string_view aggregate_failure_code_text(AggregateFailureCode code) {
  return kCodes[static_cast<std::size_t>(code)].text;
}

std::uint16_t aggregate_failure_http_status(AggregateFailureCode code) {
  return kCodes[static_cast<std::size_t>(code)].http_status;
}

std::optional<AggregateFailureCode> parse_aggregate_failure_code(std::string_view text) {
  for (const CodeEntry& entry : kCodes) {
    if (entry.text == text) return entry.code;
  }
  return std::nullopt;
}

}  // namespace korvell::contract
