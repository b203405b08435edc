#include "model/json_pointer_lookup.hpp"

#include <string>

namespace korvell::model {

namespace json = platform::json;

namespace {

std::optional<std::string> unescape_token(std::string_view token) {
  std::string out;
  out.reserve(token.size());
  for (std::size_t i = 0; i < token.size(); ++i) {
    if (token[i] != '~') {
      out.push_back(token[i]);
      continue;
    }
    if (i + 1 >= token.size()) return std::nullopt;
    char next = token[++i];
    if (next == '0') {
      out.push_back('~');
    } else if (next == '1') {
      out.push_back('/');
    } else {
      return std::nullopt;
    }
  }
  return out;
}

std::optional<std::size_t> array_index(std::string_view token) {
  if (token.empty() || (token.size() > 1 && token[0] == '0') || token.size() > 18) return std::nullopt;
  std::size_t index = 0;
  for (char c : token) {
    if (c < '0' || c > '9') return std::nullopt;
    index = index * 10 + static_cast<std::size_t>(c - '0');
  }
  return index;
}

}  // namespace

const json::Value* lookup_json_pointer(const json::Value& root, std::string_view pointer) {
  if (pointer.empty()) return &root;
  if (pointer[0] != '/') return nullptr;
  const json::Value* current = &root;
  std::size_t pos = 1;
  while (true) {
    auto next = pointer.find('/', pos);
    std::string_view raw = pointer.substr(pos, next == std::string_view::npos ? std::string_view::npos : next - pos);
    auto token = unescape_token(raw);
    if (!token) return nullptr;
    if (const json::Object* object = current->if_object()) {
      current = object->find(*token);
    } else if (const json::Array* array = current->if_array()) {
      auto index = array_index(*token);
      current = (index && *index < array->size()) ? &(*array)[*index] : nullptr;
    } else {
      return nullptr;
    }
    if (current == nullptr) return nullptr;
    if (next == std::string_view::npos) return current;
    pos = next + 1;
  }
}

}  // namespace korvell::model
