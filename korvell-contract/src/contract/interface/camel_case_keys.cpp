#include "contract/interface/camel_case_keys.hpp"

#include "platform/unicode/case_mapping.hpp"
#include "platform/unicode/utf8.hpp"

namespace korvell::contract {

namespace json = platform::json;

std::string camel_case_key(std::string_view key) {
  std::string out;
  out.reserve(key.size());
  bool marked = false;
  for (const platform::unicode::Scalar& scalar : platform::unicode::Utf8Scalars(key)) {
    const std::string_view character = key.substr(scalar.offset, scalar.length);
    if (character == "_") {
      marked = true;
      continue;
    }
    out += marked ? platform::unicode::to_upper(character) : std::string(character);
    marked = false;
  }
  return out;
}

void camel_case_keys(json::Value& value) {
  if (value.is_array()) {
    for (json::Value& item : value.as_array()) camel_case_keys(item);
    return;
  }
  if (!value.is_object()) return;
  json::Object converted;
  for (auto& [name, member] : value.as_object()) {
    camel_case_keys(member);
    converted.set(camel_case_key(name), std::move(member));
  }
  value = json::Value(std::move(converted));
}

}  // namespace korvell::contract
