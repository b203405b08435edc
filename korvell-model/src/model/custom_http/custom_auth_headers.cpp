#include "model/custom_http/custom_auth_headers.hpp"

#include "model/custom_http/custom_http_method.hpp"
#include "model/unicode_text.hpp"
#include "platform/json/read.hpp"
#include "platform/json/write.hpp"

namespace korvell::model {

namespace json = platform::json;

namespace {

ModelError credential_refused() { return ModelError::invalid_value("provider credential"); }
ModelError header_refused() { return ModelError::invalid_value("custom http auth header"); }

// U+0000-U+001F and U+007F-U+009F.
bool has_control_character(std::string_view text) {
  for (const auto& scalar : platform::unicode::Utf8Scalars(text)) {
    if (scalar.value <= 0x1f || (scalar.value >= 0x7f && scalar.value <= 0x9f)) return true;
  }
  return false;
}

ModelResult<void> validate_header_value(std::string_view value) {
  if (value.size() > kMaxAuthHeaderValueBytes || has_control_character(value)) {
    return std::unexpected(header_refused());
  }
  return {};
}

}  // namespace

ModelResult<std::vector<AuthHeader>> parse_custom_auth_headers(std::string_view stored) {
  std::vector<AuthHeader> out;
  if (trim_unicode(stored).empty()) return out;
  auto parsed = json::parse(stored);
  if (!parsed) return std::unexpected(credential_refused());
  const auto* object = parsed->if_object();
  if (object == nullptr || object->size() > kMaxAuthHeaders) return std::unexpected(credential_refused());
  for (const auto& [name, value] : *object) {
    if (auto ok = validate_custom_header_name(name); !ok) return std::unexpected(std::move(ok.error()));
    const auto* text = value.if_string();
    if (text == nullptr) return std::unexpected(credential_refused());
    if (auto ok = validate_header_value(*text); !ok) return std::unexpected(std::move(ok.error()));
    out.emplace_back(name, *text);
  }
  return out;
}

ModelResult<std::string> custom_auth_headers_json(const std::vector<AuthHeader>& headers) {
  if (headers.size() > kMaxAuthHeaders) return std::unexpected(header_refused());
  json::Object object;
  for (const auto& [name, value] : headers) {
    if (auto ok = validate_custom_header_name(name); !ok) return std::unexpected(std::move(ok.error()));
    if (auto ok = validate_header_value(value); !ok) return std::unexpected(std::move(ok.error()));
    object.set(name, json::Value(value));
  }
  auto text = json::write(json::Value(std::move(object)));
  if (text.size() > kMaxAuthHeadersTextBytes || has_control_character(text)) {
    return std::unexpected(header_refused());
  }
  return text;
}

}  // namespace korvell::model
