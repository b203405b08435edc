#include "model/validation/secret_detection.hpp"

#include <string>

#include "platform/unicode/ascii_case.hpp"

namespace korvell::model {

namespace {

constexpr std::array<std::string_view, 10> kSecretNames = {
    "token",      "apikey",      "secret",       "xapikey",       "password",
    "credential", "accesstoken", "clientsecret", "authorization", "proxyauthorization",
};

using platform::unicode::ascii_lower;

}  // namespace

bool is_secret_key_name(std::string_view name) {
  std::string key;
  for (char c : name) {
    if (c >= 'A' && c <= 'Z') {
      key.push_back(static_cast<char>(c + 32));
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      key.push_back(c);
    }
  }
  for (auto word : kSecretNames) {
    if (key == word) return true;
  }
  return false;
}

bool json_contains_secret(const platform::json::Value& value, std::span<const std::string_view> key_prefixes) {
  if (const auto* object = value.if_object()) {
    for (const auto& [name, member] : *object) {
      if (is_secret_key_name(name) || json_contains_secret(member, key_prefixes)) return true;
    }
    return false;
  }
  if (const auto* array = value.if_array()) {
    for (const auto& element : *array) {
      if (json_contains_secret(element, key_prefixes)) return true;
    }
    return false;
  }
  if (const auto* text = value.if_string()) {
    const auto lower = ascii_lower(*text);
    if (lower.find("bearer ") != std::string::npos || lower.find("basic ") != std::string::npos) return true;
    for (auto prefix : key_prefixes) {
      if (lower.find(prefix) != std::string::npos) return true;
    }
  }
  return false;
}

}  // namespace korvell::model
