#include "connector_kit/http/response_reading.hpp"

#include <algorithm>
#include <charconv>

#include "connector_kit/http/header_text.hpp"
#include "platform/json/read.hpp"
#include "platform/unicode/ascii_case.hpp"

namespace korvell::connector_kit {

namespace {

model::ModelError headers_refused() { return model::ModelError::invalid_value("provider response headers"); }

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

model::ModelResult<ResponseHeaders> collect_response_headers(std::span<const std::string> lines) {
  // (lower-cased name, values) in order of the name's first appearance.
  std::vector<std::pair<std::string, std::vector<std::string_view>>> by_name;
  for (const std::string& line : lines) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) {
      return std::unexpected(model::ModelError::ProviderTransport{model::ProviderTransportFailure::UnknownAmbiguous});
    }
    std::string name = platform::unicode::ascii_lower(std::string_view(line).substr(0, colon));
    const std::string_view value = trim_blanks(std::string_view(line).substr(colon + 1));
    auto it = std::find_if(by_name.begin(), by_name.end(), [&](const auto& entry) { return entry.first == name; });
    if (it == by_name.end()) it = by_name.insert(by_name.end(), {std::move(name), {}});
    it->second.push_back(value);
  }
  ResponseHeaders out;
  std::size_t total = 0;
  for (const auto& [name, values] : by_name) {
    for (std::string_view value : values) {
      if (!is_visible_ascii_header_value(value)) continue;
      if (out.size() == kMaxResponseHeaders) return std::unexpected(headers_refused());
      if (name.size() > kMaxResponseHeaderNameBytes || !is_header_token(name))
        return std::unexpected(headers_refused());
      if (value.size() > kMaxResponseHeaderValueBytes) return std::unexpected(headers_refused());
      total += name.size() + value.size();
      if (total > kMaxResponseHeaderBytes) return std::unexpected(headers_refused());
      out.emplace_back(name, std::string(value));
    }
  }
  return out;
}

std::optional<std::uint64_t> announced_body_length(std::uint16_t status, const ResponseHeaders& headers) {
  if ((status >= 100 && status < 200) || status == 204 || status == 304) return 0;
  std::optional<std::uint64_t> length;
  for (const auto& [name, value] : headers) {
    if (name == "transfer-encoding") return std::nullopt;
    if (name != "content-length") continue;
    std::uint64_t parsed = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), parsed);
    if (ec != std::errc() || end != value.data() + value.size() || value.empty()) return std::nullopt;
    if (length && *length != parsed) return std::nullopt;
    length = parsed;
  }
  return length;
}

model::ModelResult<std::optional<platform::json::Value>> parse_answer(std::uint16_t status, std::string_view body) {
  if (body.empty()) return std::optional<platform::json::Value>();
  auto parsed = platform::json::parse(body);
  if (parsed) return std::optional<platform::json::Value>(std::move(*parsed));
  if (status >= 200 && status <= 299) {
    return std::unexpected(model::ModelError::ProviderTransport{model::ProviderTransportFailure::InvalidSuccessBody});
  }
  return std::optional<platform::json::Value>();
}

}  // namespace korvell::connector_kit
