#include "declaration_fixture.hpp"

#include <gtest/gtest.h>

#include "platform/json/read.hpp"
#include "platform/json/write.hpp"

namespace korvell::connectors::testing {

namespace {

namespace json = platform::json;

std::vector<std::string> tokens_of(std::string_view pointer) {
  std::vector<std::string> out;
  std::size_t at = 1;
  while (at <= pointer.size()) {
    const std::size_t next = pointer.find('/', at);
    out.emplace_back(pointer.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at));
    if (next == std::string_view::npos) break;
    at = next + 1;
  }
  return out;
}

void put(json::Value& root, const std::string& pointer, const std::string& text) {
  const std::vector<std::string> tokens = tokens_of(pointer);
  json::Value* parent = &root;
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    parent = parent->is_array() ? &parent->as_array().at(std::stoul(tokens[i])) : parent->as_object().find(tokens[i]);
    ASSERT_NE(parent, nullptr) << pointer;
  }
  const std::string& last = tokens.back();
  if (text == "REMOVE") {
    if (parent->is_array()) {
      parent->as_array().erase(parent->as_array().begin() + static_cast<std::ptrdiff_t>(std::stoul(last)));
    } else {
      parent->as_object().erase(last);
    }
    return;
  }
  auto value = json::parse(text);
  ASSERT_TRUE(value.has_value()) << text;
  if (parent->is_array()) {
    if (last == "-") {
      parent->as_array().push_back(std::move(*value));
    } else {
      parent->as_array().at(std::stoul(last)) = std::move(*value);
    }
  } else {
    parent->as_object().set(last, std::move(*value));
  }
}

}  // namespace

std::string patched(std::string_view base, const std::vector<std::pair<std::string, std::string>>& patches) {
  auto root = json::parse(base);
  EXPECT_TRUE(root.has_value());
  for (const auto& [pointer, text] : patches) put(*root, pointer, text);
  return json::write_pretty(*root) + "\n";
}

}  // namespace korvell::connectors::testing
