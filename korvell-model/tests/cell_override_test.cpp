#include "model/cell_override.hpp"

#include <gtest/gtest.h>

namespace korvell::model {
namespace {

std::string override_text(std::string_view value, std::string_view source) {
  return "{\"$override\":{\"value\":" + std::string(value) + ",\"source\":\"" + std::string(source) + "\"}}";
}

TEST(CellOverride, ShownWhileTheComputedValueStaysTheSame) {
  CellValue cell = make_override_cell(CellValue::text("Hello"), CellValue::number(3));
  EXPECT_EQ(cell.as_json(), override_text("{\"Text\":\"Hello\"}", source_fingerprint(CellValue::number(3))));
  EXPECT_EQ(resolve_override(cell, CellValue::number(3)), CellValue::text("Hello"));
  EXPECT_EQ(resolve_override(cell, CellValue::number(4)), CellValue::number(4));
  EXPECT_EQ(resolve_override(std::nullopt, CellValue::number(3)), CellValue::number(3));
  EXPECT_EQ(resolve_override(CellValue::text("x"), CellValue::number(3)), CellValue::number(3));
}

TEST(CellOverride, FingerprintDependsOnKindAndIsLowercaseHex) {
  std::string text3 = source_fingerprint(CellValue::text("3"));
  std::string number3 = source_fingerprint(CellValue::number(3));
  EXPECT_NE(text3, number3);
  EXPECT_EQ(number3.size(), 16u);
  EXPECT_EQ(number3.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(source_fingerprint(CellValue::null()), source_fingerprint(CellValue::null()));
}

TEST(CellOverride, UppercaseFingerprintParsesButNeverMatches) {
  std::string upper = source_fingerprint(CellValue::number(3));
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  ASSERT_NE(upper, source_fingerprint(CellValue::number(3)));  // holds a letter
  CellValue cell = CellValue::json(override_text("{\"Text\":\"Hi\"}", upper));
  EXPECT_TRUE(parse_override_cell(cell));
  EXPECT_EQ(resolve_override(cell, CellValue::number(3)), CellValue::number(3));
}

TEST(ParseOverrideCell, StoredFormOnly) {
  const std::string src = "0123456789abcdef";
  struct Case {
    std::string what;
    CellValue cell;
    std::optional<CellValue> value;
  };
  const std::vector<Case> cases = {
      {"text", CellValue::json(override_text("{\"Text\":\"a\"}", src)), CellValue::text("a")},
      {"number as string", CellValue::json(override_text("{\"Number\":\"2.5\"}", src)), CellValue::number(2.5)},
      {"number", CellValue::json(override_text("{\"Number\":2.5}", src)), CellValue::number(2.5)},
      {"date as string", CellValue::json(override_text("{\"Date\":\"86400000\"}", src)), CellValue::date(86400000)},
      {"null", CellValue::json(override_text("\"Null\"", src)), CellValue::null()},
      {"members swapped", CellValue::json("{\"$override\":{\"source\":\"" + src + "\",\"value\":{\"Boolean\":true}}}"),
       CellValue::boolean(true)},
      {"json value", CellValue::json(override_text("{\"Json\":\"[1]\"}", src)), std::nullopt},
      {"third member",
       CellValue::json("{\"$override\":{\"value\":{\"Text\":\"a\"},\"source\":\"" + src + "\",\"x\":1}}"),
       std::nullopt},
      {"source of 15", CellValue::json(override_text("{\"Text\":\"a\"}", src.substr(1))), std::nullopt},
      {"source of 17", CellValue::json(override_text("{\"Text\":\"a\"}", src + "0")), std::nullopt},
      {"non-hex source", CellValue::json(override_text("{\"Text\":\"a\"}", "0123456789abcdeg")), std::nullopt},
      {"outer member",
       CellValue::json("{\"$override\":{\"value\":{\"Text\":\"a\"},\"source\":\"" + src + "\"},\"y\":1}"),
       std::nullopt},
      {"not json", CellValue::json("{"), std::nullopt},
      {"text cell", CellValue::text(override_text("{\"Text\":\"a\"}", src)), std::nullopt},
      {"missing value", CellValue::json("{\"$override\":{\"source\":\"" + src + "\"}}"), std::nullopt},
  };
  for (const auto& c : cases) {
    auto parsed = parse_override_cell(c.cell);
    if (c.value) {
      ASSERT_TRUE(parsed) << c.what;
      EXPECT_EQ(parsed->value, *c.value) << c.what;
      EXPECT_EQ(parsed->source, src);
    } else {
      EXPECT_FALSE(parsed) << c.what;
    }
  }
}

}  // namespace
}  // namespace korvell::model
