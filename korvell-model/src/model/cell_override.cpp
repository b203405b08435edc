#include "model/cell_override.hpp"

#include "platform/crypto/sha256.hpp"
#include "platform/encoding/hex.hpp"
#include "platform/json/read.hpp"
#include "platform/json/write.hpp"

namespace korvell::model {

namespace json = platform::json;

namespace {

constexpr std::string_view kOverrideMember = "$override";
constexpr std::size_t kFingerprintBytes = 8;
constexpr std::size_t kFingerprintDigits = 2 * kFingerprintBytes;

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

std::string source_fingerprint(const CellValue& value) {
  auto digest = platform::crypto::sha256(platform::as_bytes(cell_value_to_tagged_text(value)));
  return platform::encoding::hex_encode(platform::ByteView(digest.data(), kFingerprintBytes));
}

CellValue make_override_cell(const CellValue& edited, const CellValue& computed) {
  json::Object inner;
  inner.set("value", cell_value_to_tagged_json(edited));
  inner.set("source", json::Value(source_fingerprint(computed)));
  json::Object outer;
  outer.set(std::string(kOverrideMember), json::Value(std::move(inner)));
  return CellValue::json(json::write(json::Value(std::move(outer))));
}

std::optional<CellOverride> parse_override_cell(const CellValue& cell) {
  const std::string* text = cell.if_json();
  if (text == nullptr) return std::nullopt;
  auto parsed = json::parse(*text);
  if (!parsed) return std::nullopt;
  const json::Object* outer = parsed->if_object();
  if (outer == nullptr || outer->size() != 1) return std::nullopt;
  const json::Value* body = outer->find(kOverrideMember);
  const json::Object* inner = body ? body->if_object() : nullptr;
  if (inner == nullptr || inner->size() != 2) return std::nullopt;

  const json::Value* source = inner->find("source");
  const json::Value* value = inner->find("value");
  if (source == nullptr || value == nullptr || !source->is_string()) return std::nullopt;
  const std::string& digits = source->as_string();
  if (digits.size() != kFingerprintDigits) return std::nullopt;
  for (char c : digits) {
    if (!is_hex_digit(c)) return std::nullopt;
  }
  auto edited = cell_value_from_tagged_json(*value);
  if (!edited || edited->is_json()) return std::nullopt;
  return CellOverride{digits, std::move(*edited)};
}

CellValue resolve_override(const std::optional<CellValue>& stored, const CellValue& computed) {
  if (stored) {
    if (auto edit = parse_override_cell(*stored)) {
      if (edit->source == source_fingerprint(computed)) return std::move(edit->value);
    }
  }
  return computed;
}

}  // namespace korvell::model
