// The failures an aggregate query can report, with the text that names each
// and the HTTP status that goes with it. The texts mix underscores and
// hyphens on purpose: they are the wire codes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace korvell::contract {

enum class AggregateFailureCode : std::uint8_t {
  FormulaOverride,
  ScanCeiling,
  Timeout,
  Overflow,
  InvalidRequest,
  NotFound,
  JsonPathOverflow,
  Unavailable,
};

std::string_view aggregate_failure_code_text(AggregateFailureCode code);
std::uint16_t aggregate_failure_http_status(AggregateFailureCode code);

// Exact, case-sensitive match of a code text.
std::optional<AggregateFailureCode> parse_aggregate_failure_code(std::string_view text);

}  // namespace korvell::contract
