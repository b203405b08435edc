#include "model/cell_value.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/json/read.hpp"

namespace korvell::model {
namespace {

namespace json = platform::json;

std::optional<CellValue> from_json_text(std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v) << text;
  return json_to_cell_value(*v);
}

TEST(JsonToCellValue, Conversions) {
  struct Case {
    std::string json;
    std::optional<CellValue> expected;
  };
  const std::vector<Case> cases = {
      {"null", CellValue::null()},
      {"true", CellValue::boolean(true)},
      {"\"hi\"", CellValue::text("hi")},
      {"[1, 2]", CellValue::json("[1,2]")},
      {"{\"b\": 1, \"a\": [true]}", CellValue::json("{\"b\":1,\"a\":[true]}")},
      {"9007199254740992", CellValue::number(9007199254740992.0)},
      {"9007199254740993", CellValue::text("9007199254740993")},
      {"-9007199254740993", CellValue::text("-9007199254740993")},
      {"18446744073709551615", CellValue::text("18446744073709551615")},
      {"1e400", std::nullopt},
      {"1.5", CellValue::number(1.5)},
      {"123456789012345678901234567890", CellValue::number(1.2345678901234568e29)},
      {"1e3", CellValue::number(1000)},
  };
  for (const auto& c : cases) EXPECT_EQ(from_json_text(c.json), c.expected) << c.json;
}

TEST(ValueToText, EveryKind) {
  struct Case {
    CellValue value;
    std::string text;
  };
  const std::vector<Case> cases = {
      {CellValue::null(), "null"},
      {CellValue::text("a b"), "a b"},
      {CellValue::json("[1]"), "[1]"},
      {CellValue::boolean(false), "false"},
      {CellValue::date(0), "1970-01-01"},
      {CellValue::date(1), "1970-01-01T00:00:00.001Z"},
      {CellValue::number(100.0), "100"},
      {CellValue::number(0.5), "0.5"},
      {CellValue::number(0.1), "0.1"},
      {CellValue::number(1e-7), "0.0000001"},
      {CellValue::number(-2.5), "-2.5"},
      {CellValue::number(-0.0), "-0"},
      {CellValue::number(1e21), "1000000000000000000000"},
      {CellValue::number(1e23), "99999999999999991611392"},
      {CellValue::number(123456.789), "123456.789"},
      {CellValue::number(std::nan("")), "NaN"},
      {CellValue::number(std::numeric_limits<double>::infinity()), "Infinity"},
      {CellValue::number(-std::numeric_limits<double>::infinity()), "-Infinity"},
  };
  for (const auto& c : cases) EXPECT_EQ(value_to_text(c.value), c.text);
}

TEST(CellValueAtJsonPointer, Lookups) {
  struct Case {
    CellValue cell;
    std::string pointer;
    std::optional<CellValue> expected;
  };
  const std::vector<Case> cases = {
      {CellValue::text("{\"a\":{\"b\":true}}"), "/a/b", CellValue::boolean(true)},
      {CellValue::json("{\"a\":[10,{\"c\":\"x\"}]}"), "/a/1/c", CellValue::text("x")},
      {CellValue::json("{\"a\":[10]}"), "/a/0", CellValue::number(10)},
      {CellValue::json("{\"a\":{\"b\":[1]}}"), "/a", CellValue::json("{\"b\":[1]}")},
      {CellValue::json("{\"a/b\":1,\"m~n\":2}"), "/a~1b", CellValue::number(1)},
      {CellValue::json("{\"a/b\":1,\"m~n\":2}"), "/m~0n", CellValue::number(2)},
      {CellValue::json("{\"a\":[10]}"), "/a/01", CellValue::null()},
      {CellValue::json("{\"a\":1}"), "/missing", CellValue::null()},
      {CellValue::json("{\"a\":1e400}"), "/a", CellValue::null()},
      {CellValue::json("not json"), "/a", std::nullopt},
      {CellValue::text("not json"), "/a", CellValue::null()},
      {CellValue::number(3), "/a", CellValue::null()},
      {CellValue::date(3), "/a", CellValue::null()},
      {CellValue::null(), "/a", CellValue::null()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cell_value_at_json_pointer(c.cell, c.pointer), c.expected) << c.pointer;
  }
}

TEST(SplitFieldReference, NamesPointersAndRequiredMark) {
  struct Case {
    std::string text;
    FieldReference expected;
  };
  const std::vector<Case> cases = {
      {"Company/domain", {"Company", "/domain", false}},
      {"Data/a/b!", {"Data", "/a/b", true}},
      {"Company !", {"Company", std::nullopt, true}},
      {" Company ", {" Company ", std::nullopt, false}},
      {" Data / x ", {"Data", "/ x ", false}},
      {"Data/ x !", {"Data", "/ x", true}},
      {"!", {"", std::nullopt, true}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_field_reference(c.text), c.expected) << c.text;
}

TEST(TaggedCellForm, WritesAndReadsBack) {
  struct Case {
    CellValue value;
    std::string text;
  };
  const std::vector<Case> cases = {
      {CellValue::null(), "\"Null\""},
      {CellValue::text("a\"b"), "{\"Text\":\"a\\\"b\"}"},
      {CellValue::boolean(true), "{\"Boolean\":true}"},
      {CellValue::date(-5), "{\"Date\":-5}"},
      {CellValue::json("[1]"), "{\"Json\":\"[1]\"}"},
      {CellValue::number(0.1), "{\"Number\":0.1}"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cell_value_to_tagged_text(c.value), c.text);
    auto parsed = json::parse(c.text);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(cell_value_from_tagged_json(*parsed), c.value) << c.text;
  }
  EXPECT_EQ(cell_value_to_tagged_text(CellValue::number(std::nan(""))), "{\"Number\":null}");
}

TEST(TaggedCellForm, LenientPayloadsAndRefusals) {
  struct Case {
    std::string text;
    std::optional<CellValue> expected;
  };
  const std::vector<Case> cases = {
      {"{\"Number\":\"2.5\"}", CellValue::number(2.5)},
      {"{\"Number\":2.5}", CellValue::number(2.5)},
      {"{\"Date\":\"86400000\"}", CellValue::date(86400000)},
      {"{\"Null\":null}", CellValue::null()},
      {"{\"Number\":\"inf\"}", std::nullopt},
      {"{\"Number\":null}", std::nullopt},
      {"{\"Date\":1.5}", std::nullopt},
      {"{\"Date\":\"1.5\"}", std::nullopt},
      {"{\"Text\":1}", std::nullopt},
      {"{\"text\":\"a\"}", std::nullopt},
      {"{\"Text\":\"a\",\"Json\":\"b\"}", std::nullopt},
      {"\"Text\"", std::nullopt},
      {"{}", std::nullopt},
  };
  for (const auto& c : cases) {
    auto parsed = json::parse(c.text);
    ASSERT_TRUE(parsed) << c.text;
    EXPECT_EQ(cell_value_from_tagged_json(*parsed), c.expected) << c.text;
  }
}

}  // namespace
}  // namespace korvell::model
