#include "storage/tables/reads/window_cursor.hpp"

#include "platform/encoding/base64.hpp"
#include "platform/json/read.hpp"
#include "platform/json/write.hpp"
#include "platform/unicode/trim.hpp"
#include "platform/unicode/utf8.hpp"

namespace korvell::storage {

namespace json = platform::json;
namespace enc = platform::encoding;

namespace {

constexpr std::size_t kMaxWindowCursorBytes = 4096;

// The two members of an object (other members ignored) or of a two-element array.
std::optional<std::pair<const json::Value*, const json::Value*>> pair_of(const json::Value& v, std::string_view a,
                                                                         std::string_view b) {
  if (const auto* array = v.if_array()) {
    if (array->size() != 2) return std::nullopt;
    return std::pair{&(*array)[0], &(*array)[1]};
  }
  const auto* first = v.get(a);
  const auto* second = v.get(b);
  if (!v.is_object() || first == nullptr || second == nullptr) return std::nullopt;
  return std::pair{first, second};
}

}  // namespace

Result<std::string> encode_window_cursor(std::int64_t position, std::string_view record_id) {
  if (platform::unicode::trim(record_id).empty()) return fail(ModelError::empty_value("cursor id"));
  if (position < 0) return invalid_value("cursor position");
  std::string text = R"({"v":1,"after":{"position":)" + std::to_string(position) + R"(,"id":)";
  json::write_string(text, record_id);
  text += "}}";
  return enc::base64_encode(platform::as_bytes(text), enc::Base64::url_safe_no_pad);
}

Result<CursorAfter> decode_window_cursor(std::string_view text) {
  if (text.size() > kMaxWindowCursorBytes) return invalid_value("cursor");
  auto bytes = enc::base64_decode(text, enc::Base64::url_safe_no_pad);
  if (!bytes) return invalid_value("cursor");
  const std::string_view body = platform::as_text(*bytes);
  if (!platform::unicode::is_valid_utf8(body)) return invalid_value("cursor");
  auto parsed = json::parse(body, json::ReadOptions{json::DuplicateMembers::Refuse});
  if (!parsed) return storage_failed();
  auto envelope = pair_of(*parsed, "v", "after");
  if (!envelope) return storage_failed();
  auto after = pair_of(*envelope->second, "position", "id");
  if (!after || !envelope->first->is_number() || !after->first->is_number() || !after->second->is_string()) {
    return storage_failed();
  }
  auto version = envelope->first->as_number().as_u64();
  auto position = after->first->as_number().as_i64();
  if (!version || *version > 255 || !position) return storage_failed();
  if (*version != 1) return invalid_value("cursor");
  const std::string& id = after->second->as_string();
  if (platform::unicode::trim(id).empty()) return fail(ModelError::empty_value("cursor id"));
  if (*position < 0) return invalid_value("cursor position");
  return CursorAfter{*position, id};
}

}  // namespace korvell::storage
