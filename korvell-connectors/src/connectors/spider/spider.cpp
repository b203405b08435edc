#include "connectors/spider/spider.hpp"

#include <algorithm>
#include <array>
#include <charconv>

#include "connectors/declared/fetched_page.hpp"
#include "platform/unicode/text_length.hpp"
#include "platform/unicode/trim.hpp"

namespace korvell::connectors {

namespace {

constexpr std::size_t kMaxContentBytes = 50'000;
constexpr std::array<std::string_view, 3> kModes = {"http", "chrome", "SmartMode"};
constexpr std::array<std::string_view, 3> kProxies = {"residential", "mobile", "isp"};
constexpr std::array<std::string_view, 8> kFormats = {"raw",      "bytes",      "text", "html2text",
                                                      "markdown", "commonmark", "xml",  "empty"};

// The trimmed text of a string member; none for a missing or non-text one.
std::optional<std::string_view> trimmed_text(const json::Value& inputs, std::string_view key) {
  const json::Value* value = inputs.is_object() ? inputs.as_object().find(key) : nullptr;
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return platform::unicode::trim(value->as_string());
}

template <std::size_t N>
model::ModelResult<std::optional<std::string>> word_of(const json::Value& inputs, std::string_view key,
                                                       const std::array<std::string_view, N>& words) {
  const auto text = trimmed_text(inputs, key);
  if (!text || text->empty()) return std::optional<std::string>();
  if (std::find(words.begin(), words.end(), *text) == words.end()) {
    return std::unexpected(model::ModelError::invalid_value(std::string(key)));
  }
  return std::optional<std::string>(std::string(*text));
}

model::ModelError invalid_body() {
  return model::ModelError::ProviderTransport{model::ProviderTransportFailure::InvalidSuccessBody};
}

// An optional "+" and decimal digits that fit 64 bits.
std::optional<std::uint64_t> page_status_code(const json::Number& number) {
  std::string_view text = number.text();
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::uint64_t out = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return out;
}

}  // namespace

model::ModelResult<SpiderScrapeOptions> spider_scrape_options(const json::Value& inputs) {
  SpiderScrapeOptions out;
  if (trimmed_text(inputs, "request") != std::optional<std::string_view>("smart")) {
    auto mode = word_of(inputs, "request", kModes);
    if (!mode) return std::unexpected(std::move(mode.error()));
    out.mode = std::move(*mode);
  }
  auto proxy = word_of(inputs, "proxy", kProxies);
  if (!proxy) return std::unexpected(std::move(proxy.error()));
  out.proxy = std::move(*proxy);
  auto format = word_of(inputs, "return_format", kFormats);
  if (!format) return std::unexpected(std::move(format.error()));
  if (*format) out.return_format = std::move(**format);
  return out;
}

model::ModelResult<void> check_spider_input(const json::Value& inputs) {
  if (auto url = page_address_input(inputs, "url"); !url) return std::unexpected(std::move(url.error()));
  if (auto options = spider_scrape_options(inputs); !options) return std::unexpected(std::move(options.error()));
  return {};
}

model::ModelResult<json::Value> spider_request_body(const json::Value& inputs) {
  auto url = page_address_input(inputs, "url");
  if (!url) return std::unexpected(std::move(url.error()));
  auto options = spider_scrape_options(inputs);
  if (!options) return std::unexpected(std::move(options.error()));
  json::Object body;
  body.append("url", std::move(*url));
  if (options->mode) body.append("request", *options->mode);
  if (options->proxy) body.append("proxy", *options->proxy);
  body.append("return_format", options->return_format);
  return json::Value(std::move(body));
}

model::ModelResult<json::Value> spider_answer(const json::Value& answer) {
  if (!answer.is_array() || answer.as_array().empty()) return std::unexpected(invalid_body());
  const json::Value& page = answer.as_array().front();
  json::Object record;
  if (!page.is_object()) {
    record.append("content", "");
    return json::Value(std::move(record));
  }
  const json::Object& fields = page.as_object();
  if (const json::Value* error = fields.find("error");
      error != nullptr && error->is_string() && !platform::unicode::trim(error->as_string()).empty()) {
    return std::unexpected(invalid_body());
  }
  const json::Value* status = fields.find("status");
  if (status != nullptr && status->is_number()) {
    const auto code = page_status_code(status->as_number());
    if (code && (*code < 200 || *code > 299)) return std::unexpected(invalid_body());
  }
  if (const json::Value* url = fields.find("url"); url != nullptr && url->is_string() && !url->as_string().empty()) {
    record.append("url", *url);
  }
  if (status != nullptr && status->is_number()) record.append("status", *status);
  const json::Value* content = fields.find("content");
  record.append("content", content != nullptr && content->is_string()
                               ? std::string(platform::unicode::truncate_bytes(content->as_string(), kMaxContentBytes))
                               : std::string());
  return json::Value(std::move(record));
}

model::ModelResult<void> SpiderProvider::check_input(std::string_view, const json::Value& inputs) const {
  return check_spider_input(inputs);
}

model::ModelResult<std::optional<json::Value>> SpiderProvider::build_body(std::string_view,
                                                                          const json::Value& inputs) const {
  auto body = spider_request_body(inputs);
  if (!body) return std::unexpected(std::move(body.error()));
  return std::optional<json::Value>(std::move(*body));
}

model::ModelResult<std::optional<json::Value>> SpiderProvider::shape_answer(std::string_view, std::uint16_t,
                                                                            const json::Value& answer) const {
  auto record = spider_answer(answer);
  if (!record) return std::unexpected(std::move(record.error()));
  return std::optional<json::Value>(std::move(*record));
}

}  // namespace korvell::connectors
