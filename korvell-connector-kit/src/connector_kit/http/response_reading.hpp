// Reading a provider's response: its header lines into the kept headers, and
// its body into the answer.
//
// Kept headers: walked name by name in order of first appearance, each name's
// values in order; a value with a byte outside printable ASCII other than tab
// is skipped; names are lower-cased. Refused as invalid "provider response
// headers": a 65th kept value, a name that is empty, longer than 128 bytes or
// not a token, a value longer than 4096 bytes, or names and values adding up
// to more than 16384 bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/model_error.hpp"
#include "platform/json/value.hpp"

namespace korvell::connector_kit {

inline constexpr std::size_t kMaxResponseHeaders = 64;
inline constexpr std::size_t kMaxResponseHeaderNameBytes = 128;
inline constexpr std::size_t kMaxResponseHeaderValueBytes = 4096;
inline constexpr std::size_t kMaxResponseHeaderBytes = 16384;

using ResponseHeaders = std::vector<std::pair<std::string, std::string>>;

// `lines` are the header lines of the final response head without their line
// ends. A line without ":" makes the response unreadable
// (ProviderTransport "provider_unknown_ambiguous").
model::ModelResult<ResponseHeaders> collect_response_headers(std::span<const std::string> lines);

// The exact body length the headers announce: none with a transfer coding or
// without a readable Content-Length; 0 for statuses that have no body.
std::optional<std::uint64_t> announced_body_length(std::uint16_t status, const ResponseHeaders& headers);

// The whole body as one JSON value (at most 128 levels deep, only white space
// after it). An empty body, or one that is not JSON on a status outside
// 200-299, gives no answer; a non-empty 2xx body that is not JSON fails with
// ProviderTransport "provider_invalid_success_body".
model::ModelResult<std::optional<platform::json::Value>> parse_answer(std::uint16_t status, std::string_view body);

}  // namespace korvell::connector_kit
