#include "model/import/aliases.hpp"

#include <gtest/gtest.h>

namespace korvell::model {
namespace {

TEST(ImportAliases, Delimiters) {
  struct Case {
    std::string_view text;
    CsvDelimiter expected;
  };
  const Case cases[] = {
      {"a;b;c\n1;2;3", {';', false}}, {"a,b;c,d", {',', false}},
      {"a,b;c", {',', false}},        {"a\tb\tc\td,e,f", {'\t', false}},
      {"sep=|\na|b", {'|', true}},    {"SEP=;\na,b", {';', true}},
      {"\"x,y\";z", {';', false}},    {"a|b|c,d", {'|', false}},
      {"  \n\na;b", {';', false}},    {"", {',', false}},
      {"   \n ", {',', false}},
  };
  for (const auto& c : cases) EXPECT_EQ(detect_csv_delimiter(c.text), c.expected) << c.text;
}

TEST(ImportAliases, HeaderKeysAndLabels) {
  struct Case {
    std::string_view header;
    std::string_view key;
  };
  const Case cases[] = {
      {"First Name", "first_name"},
      {"first-name", "first_name"},
      {"FIRST__NAME", "first_name"},
      {"E-mail Address", "e_mail_address"},
      {" - _ ", ""},
      {"_Ünï code_", "ünï_code"},
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_header_key(c.header), c.key) << c.header;

  EXPECT_EQ(clean_header_label(std::string(100, 'a')), std::string(80, 'a'));
  EXPECT_EQ(clean_header_label("  a\tb\x01 "), "a b");
  // A two-byte character that would straddle byte 80 is left out whole.
  EXPECT_EQ(clean_header_label(std::string(79, 'a') + "\xC3\xA9z"), std::string(79, 'a'));
}

TEST(ImportAliases, JsonDocuments) {
  EXPECT_TRUE(looks_like_json_document("[1,2]"));
  EXPECT_TRUE(looks_like_json_document("{\"a\":1}"));
  EXPECT_FALSE(looks_like_json_document(" [1]"));
  EXPECT_FALSE(looks_like_json_document("[1,"));
  EXPECT_FALSE(looks_like_json_document("1"));
}

std::vector<std::string> repeat(std::initializer_list<std::pair<std::string, int>> parts) {
  std::vector<std::string> out;
  for (const auto& [text, n] : parts) {
    for (int i = 0; i < n; ++i) out.push_back(text);
  }
  return out;
}

TEST(ImportAliases, ColumnTypes) {
  struct Case {
    std::string name;
    std::string header;
    std::vector<std::string> samples;
    std::optional<DateOrder> order;
    std::optional<NumberSeparators> separators;
    FieldType expected;
  };
  DateOptions with_time;
  with_time.include_time = true;
  DateOptions european;
  european.format = DateFormat::European;
  NumberFormat grouped;
  grouped.thousands = true;
  grouped.separators = NumberSeparators::PeriodComma;
  const std::vector<Case> cases = {
      {"mobile", "Mobile", {"x"}, {}, {}, FieldType::Phone{}},
      {"contact", "Work Phone", {"x"}, {}, {}, FieldType::Phone{}},
      {"company_id", "Company", {"1", "2"}, {}, {}, FieldType::Text{}},
      {"zip_code", "Zip Code", {"12345", "54321"}, {}, {}, FieldType::Text{}},
      {"music", "Music", {"1", "2"}, {}, {}, FieldType::Text{}},
      {"tags", "Tags", {"['a', 'b']", "x"}, {}, {}, FieldType::Text{}},
      {"flag", "Flag", {"1", "0", "1", "0", "1"}, {}, {}, FieldType::Boolean{}},
      {"n", "N", {"1", "0", "2"}, {}, {}, FieldType::Number{}},
      {"n", "N", {"007", "012"}, {}, {}, FieldType::Text{}},
      {"n", "N", repeat({{"5", 8}, {"abc", 2}}), {}, {}, FieldType::Number{}},
      {"n", "N", repeat({{"5", 7}, {"abc", 3}}), {}, {}, FieldType::Text{}},
      {"n", "N", {"1.234,5", "2.000"}, {}, NumberSeparators::PeriodComma, FieldType::Number{grouped}},
      {"d", "D", {"2026-01-05", "2026-01-06T10:00:00Z"}, {}, {}, FieldType::Date{with_time}},
      {"d", "D", {"2026-01-05", "  "}, {}, {}, FieldType::Date{}},
      {"d", "D", {"25/12/2025", "01/02/2026"}, DateOrder::Dmy, {}, FieldType::Date{european}},
      {"e", "E", {"a@example.com", "b@example.org"}, {}, {}, FieldType::Email{}},
      {"u", "U", {"example.com", "https://x.io/a"}, {}, {}, FieldType::Url{}},
      {"j", "J", repeat({{"[1]", 9}, {"x", 1}}), {}, {}, FieldType::Json{}},
      {"j", "J", repeat({{"[1]", 8}, {"x", 2}}), {}, {}, FieldType::Text{}},
      {"t", "T", {"", " "}, {}, {}, FieldType::Text{}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(infer_import_column_type(c.name, c.header, c.samples, c.order, c.separators), c.expected)
        << c.name << " " << (c.samples.empty() ? "" : c.samples[0]);
  }
}

}  // namespace
}  // namespace korvell::model
