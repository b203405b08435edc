#include "query/export/export_text.hpp"

#include <gtest/gtest.h>

namespace korvell::query {
namespace {

TEST(ExportText, SpreadsheetGuard) {
  struct Case {
    std::string in;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"=SUM(A1:A3)", "'=SUM(A1:A3)"},
      {"-12.5", "-12.5"},
      {"+1 (555) 123-4567", "+1 (555) 123-4567"},
      {"-5 apples", "'-5 apples"},
      {"+1 555-", "'+1 555-"},
      {"@home", "'@home"},
      {"\tx", "'\tx"},
      {"\xEF\xBC\x9D"
       "1",
       "'\xEF\xBC\x9D"
       "1"},
      {"hello", "hello"},
      {"\xE2\x80\x8B\xE2\x80\x8E", ""},
      {"\xE2\x80\x8B=1", "'=1"},
      {"a\xE2\x80\xAE"
       "b",
       "ab"},
  };
  for (const auto& c : cases) EXPECT_EQ(guard_spreadsheet_text(c.in, false), c.out) << c.in;
  EXPECT_EQ(guard_spreadsheet_text("=1", true), "=1");
}

TEST(ExportText, CsvFieldsAreAlwaysQuoted) {
  std::string out;
  write_csv_field(out, "say \"hi\"");
  out += ',';
  write_csv_field(out, "");
  EXPECT_EQ(out, "\"say \"\"hi\"\"\",\"\"");
}

TEST(ExportText, ResultCells) {
  const std::string long_label(121, 'l');
  struct Case {
    std::string stored;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"plain", "plain"},
      {"[1,2]", "[1,2]"},
      {R"({"_korvell_error":{"class":"rate_limited","label":"Rate limited","message":"m"}})", "Rate limited"},
      {R"({"_korvell_display":{"label":"Acme Inc"},"http_status":200})", "Acme Inc"},
      {R"({"_korvell_display":{"label":")" + long_label + R"("},"http_status":200})", "200"},
      {R"({"_korvell_display":{"label":")" + long_label + R"("}})",
       R"({"_korvell_display":{"label":")" + long_label + R"("}})"},
      {R"({"http_status":200.5})", R"({"http_status":200.5})"},
      {R"({"http_status":-1})", R"({"http_status":-1})"},
  };
  for (const auto& c : cases) EXPECT_EQ(result_cell_export_text(c.stored), c.out) << c.stored;
}

TEST(ExportText, FileNames) {
  struct Case {
    std::string name;
    bool json;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"  Sales 2024 ", false, "Sales_2024.csv"},
      {"", false, "table.csv"},
      {"con", false, "con_.csv"},
      {"Com1.backup", true, "Com1_.backup.json"},
      {"COM10", false, "COM10.csv"},
      {"Café", false, "Caf.csv"},
      {"Ça va", false, "a_va.csv"},
  };
  for (const auto& c : cases) EXPECT_EQ(export_file_name(c.name, c.json), c.out) << c.name;
}

}  // namespace
}  // namespace korvell::query
