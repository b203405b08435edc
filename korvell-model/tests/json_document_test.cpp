#include "model/json_document.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/json/write.hpp"

namespace korvell::model {
namespace {

std::string nested_arrays(int depth, std::string_view inner = "") {
  return std::string(static_cast<std::size_t>(depth), '[') + std::string(inner) +
         std::string(static_cast<std::size_t>(depth), ']');
}

TEST(JsonDocument, AcceptsAndRefusesDocuments) {
  struct Case {
    std::string name;
    std::string bytes;
    std::string path;    // empty: not checked here
    std::string reason;  // empty: accepted
  };
  const std::string padded_object = "{\"a\":\"" + std::string(65536 - 8, 'x') + "\"}";
  const std::vector<Case> cases = {
      {"plain", R"({"a":[1,2,{"b":null}]})", "", ""},
      {"exactly 64 KiB", padded_object, "", ""},
      {"over 64 KiB", padded_object + " ", "$", "exceeds 64 KiB"},
      {"byte order mark", "\xEF\xBB\xBF{}", "", ""},
      {"invalid UTF-8", "{\"a\":\xFF", "$", "invalid UTF-8 at byte 5"},
      {"raw NUL", std::string("{\"a\":\"\0\"}", 9), "$", "U+0000 NUL"},
      {"surrogate pair", R"(["\ud83d\ude00"])", "", ""},
      {"lone high surrogate", R"(["\ud83d"])", "$", "U+D83D unpaired surrogate"},
      {"high then not low", R"(["\ud83d\u0041"])", "$", "U+D83D unpaired surrogate"},
      {"lone low surrogate", R"(["\ude00"])", "$", "U+DE00 unpaired surrogate"},
      {"escaped backslash before u", R"(["\\ud83d"])", "", ""},
      {"short escape left to the parser", R"(["\ud8"])", "$", "invalid JSON"},
      {"escaped NUL in a member", R"({"a":"\u0000"})", "$.a", "U+0000 NUL"},
      {"escaped NUL in a name", R"({"x":1,"b\u0000":2})", std::string("$.b\0", 4), "U+0000 NUL"},
      {"NUL deep in an array", R"({"items":[1,{"name":"\u0000"}]})", "$.items[1].name", "U+0000 NUL"},
      {"not JSON", "{", "$", "invalid JSON"},
      {"trailing text", "{} x", "$", "invalid JSON"},
      {"huge number kept", "[1e400]", "", ""},
      {"65 nested arrays", nested_arrays(65), "", ""},
      {"66 nested arrays", nested_arrays(66), "", "depth exceeds 64"},
      {"65 arrays holding a number", nested_arrays(65, "1"), "", "depth exceeds 64"},
      {"far deeper than the reader nests", nested_arrays(300), "", "depth exceeds 64"},
      {"far deeper and broken", nested_arrays(300) + "]", "$", "invalid JSON"},
  };
  for (const auto& c : cases) {
    auto result = parse_json_document(c.bytes);
    if (c.reason.empty()) {
      ASSERT_TRUE(result.has_value()) << c.name << ": " << result.error().message();
      continue;
    }
    ASSERT_FALSE(result.has_value()) << c.name;
    const auto* cell = result.error().get_if<ModelError::InvalidJsonCell>();
    ASSERT_NE(cell, nullptr) << c.name;
    EXPECT_EQ(cell->reason, c.reason) << c.name;
    if (!c.path.empty()) {
      EXPECT_EQ(cell->path, c.path) << c.name;
    }
  }
}

TEST(JsonDocument, DepthFailureNamesTheDeepValue) {
  auto result = parse_json_document(nested_arrays(66));
  std::string path = "$";
  for (int i = 0; i < 65; ++i) path += "[0]";
  EXPECT_EQ(result.error(), ModelError::invalid_json_cell(path, "depth exceeds 64"));

  auto second = parse_json_document(R"({"a":[1,)" + nested_arrays(64) + "]}");
  path = "$.a[1]";
  for (int i = 0; i < 63; ++i) path += "[0]";
  EXPECT_EQ(second.error(), ModelError::invalid_json_cell(path, "depth exceeds 64"));
}

TEST(JsonDocument, ReturnsTheTextWithoutByteOrderMark) {
  EXPECT_EQ(parse_json_document("\xEF\xBB\xBF{}").value(), "{}");
  EXPECT_EQ(parse_json_document(" [1, 2] ").value(), " [1, 2] ");
}

TEST(DescribeJsonError, CutsLocationAndNamesTheMember) {
  struct Case {
    std::string message;
    std::optional<std::string> argument;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"unknown field `foo`, expected `a` or `b` at line 1 column 7", "foo",
       "unknown field `foo`, expected `a` or `b`"},
      {"missing field `table_id` at line 1 column 2", "table_id", "missing field `table_id`"},
      {"duplicate field `x`", "x", "duplicate field `x`"},
      {"invalid type: string \"a\", expected u32 at line 3 column 4", std::nullopt,
       "invalid type: string \"a\", expected u32"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(describe_json_error(c.message), ModelError(ModelError::InvalidArgument{c.argument, c.reason}));
  }
  const platform::json::Error positioned{"missing field `table_id`", {1, 2}};
  EXPECT_EQ(describe_json_error(positioned),
            ModelError(ModelError::InvalidArgument{"table_id", "missing field `table_id`"}));
}

TEST(CellJson, ConvertsCellsForFormulas) {
  EXPECT_EQ(cell_text_for_formula(CellValue::null()), "");
  EXPECT_EQ(cell_text_for_formula(CellValue::text("a")), "a");
  EXPECT_EQ(cell_text_for_formula(CellValue::boolean(true)), "true");

  struct Case {
    CellValue cell;
    std::optional<std::string> written;
  };
  const std::vector<Case> cases = {
      {CellValue::text("x\"y"), "\"x\\\"y\""},
      {CellValue::number(1.5), "1.5"},
      {CellValue::number(std::numeric_limits<double>::infinity()), std::nullopt},
      {CellValue::number(std::nan("")), std::nullopt},
      {CellValue::boolean(false), "false"},
      {CellValue::date(0), "\"1970-01-01\""},
      {CellValue::date(-1), "\"1969-12-31\""},
      {CellValue::date(1772906700000), "\"2026-03-07\""},
      {CellValue::json(R"({"a": [1]})"), R"({"a":[1]})"},
      {CellValue::json("{"), std::nullopt},
      {CellValue::null(), std::nullopt},
  };
  for (const auto& c : cases) {
    auto value = cell_to_json_value(c.cell);
    ASSERT_EQ(value.has_value(), c.written.has_value()) << value_to_text(c.cell);
    if (value) {
      EXPECT_EQ(platform::json::write(*value), *c.written);
    }
  }
}

}  // namespace
}  // namespace korvell::model
