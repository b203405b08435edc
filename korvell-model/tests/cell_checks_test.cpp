#include "model/validation/cell_checks.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "model/cell_override.hpp"
#include "model/date_time.hpp"

namespace korvell::model {
namespace {

const std::vector<SelectChoice> kChoices = {
    {ChoiceColor::Green, "c_a", "a"},
    {ChoiceColor::Blue, "c_b", "b"},
    {ChoiceColor::Red, "c_done", "Done"},
};

FieldType number_type(NumberFormat f = {}) { return FieldType::Number{std::move(f)}; }
FieldType date_type(DateOptions o = {}) { return FieldType::Date{std::move(o)}; }
const FieldType kText = FieldType::Text{};
const FieldType kSingle = FieldType::SingleSelect{{kChoices}};
const FieldType kMulti = FieldType::MultiSelect{{kChoices}};

ModelError invalid(const char* subject) { return ModelError::invalid_value(subject); }

TEST(SanitizeCellText, MarksRemovedControlsSpaced) {
  EXPECT_EQ(sanitize_cell_text("a\xE2\x80\x8B"
                               "b\xEF\xBB\xBF"
                               "c\xD8\x9C"),
            "abc");
  EXPECT_EQ(sanitize_cell_text("a\x01"
                               "b\x7F"
                               "c\xC2\x85"
                               "d"),
            "a b c d");
  EXPECT_EQ(sanitize_cell_text("a\tb\nc\rd"), "a\tb\nc\rd");
  EXPECT_EQ(sanitize_cell_text("\xE2\x80\xAE"
                               "x\xE2\x81\xA9"),
            "x");
}

TEST(CheckCellValue, BlankTextIsEmptyForEveryType) {
  const std::string blank = " \xE2\x80\x8B\t\xC2\xA0 ";
  for (const FieldType& type : {kText, number_type(), FieldType(FieldType::Formula{}), kMulti,
                                FieldType(FieldType::Json{}), FieldType(FieldType::Url{})}) {
    EXPECT_EQ(check_cell_value(blank, type), CellValue::null());
  }
}

TEST(CheckCellValue, Numbers) {
  NumberFormat period_comma{.separators = NumberSeparators::PeriodComma};
  NumberFormat eur{.currency = "EUR"};
  NumberFormat whole{.percent_whole = true};
  NumberFormat no_neg{.no_negatives = true};
  struct Case {
    std::string text;
    NumberFormat format;
    ModelResult<CellValue> expected;
  };
  const std::vector<Case> cases = {
      {"1,234.5", {}, CellValue::number(1234.5)},
      {"1.234,5", period_comma, CellValue::number(1234.5)},
      {"1,5", period_comma, CellValue::number(1.5)},
      {"1.5", period_comma, CellValue::number(1.5)},
      {"(12)", {}, CellValue::number(-12)},
      {"(-12)", {}, CellValue::number(12)},
      {"- 7", {}, CellValue::number(-7)},
      {"EUR 5", eur, CellValue::number(5)},
      {"5 EUR", eur, CellValue::number(5)},
      {"-EUR 5", eur, CellValue::number(-5)},
      {"15%", {}, CellValue::number(0.15)},
      {"15 %", whole, CellValue::number(15)},
      {"2.5k", {}, CellValue::number(2500)},
      {"3M", {}, CellValue::number(3e6)},
      {"1 234,5", NumberFormat{.separators = NumberSeparators::SpaceComma}, CellValue::number(1234.5)},
      {"1\xC2\xA0"
       "234",
       {},
       CellValue::number(1234)},
      {"-0", no_neg, CellValue::number(-0.0)},
      {"-3", no_neg, std::unexpected(invalid("negative number"))},
      {"inf", {}, std::unexpected(invalid("number"))},
      {"1e400", {}, std::unexpected(invalid("number"))},
      {"%", {}, std::unexpected(invalid("number"))},
      {"()", {}, std::unexpected(invalid("number"))},
      {"-", {}, std::unexpected(invalid("number"))},
      {"abc", {}, std::unexpected(invalid("number"))},
      {"$5", {}, std::unexpected(invalid("number"))},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(check_cell_value(c.text, number_type(c.format)), c.expected) << c.text;
  }
}

TEST(CheckCellValue, OtherTypes) {
  DateOptions with_time{.include_time = true};
  struct Case {
    std::string what;
    std::string text;
    FieldType type;
    ModelResult<CellValue> expected;
  };
  const std::vector<Case> cases = {
      {"text trimmed", "  hi  ", kText, CellValue::text("hi")},
      {"boolean YES", "YES", FieldType::Boolean{}, CellValue::boolean(true)},
      {"boolean 0", "0", FieldType::Boolean{}, CellValue::boolean(false)},
      {"boolean y", "y", FieldType::Boolean{}, std::unexpected(invalid("boolean"))},
      {"boolean on", "on", FieldType::Boolean{}, std::unexpected(invalid("boolean"))},
      {"date cut to day", "2024-06-15T10:00", date_type(),
       CellValue::date(days_from_civil(2024, 6, 15) * kMillisPerDay)},
      {"date before 1970 cut", "1969-12-31T10:00", date_type(), CellValue::date(-kMillisPerDay)},
      {"date with time", "2024-06-15T10:00", date_type(with_time),
       CellValue::date(days_from_civil(2024, 6, 15) * kMillisPerDay + 36'000'000)},
      {"bad date", "someday", date_type(), std::unexpected(invalid("date"))},
      {"json as typed", " {\"a\": 1} ", FieldType::Json{}, CellValue::json("{\"a\": 1}")},
      {"json that does not parse", "{", FieldType::Json{}, std::unexpected(invalid("json cell"))},
      {"url", "Example.com", FieldType::Url{}, CellValue::text("example.com")},
      {"bad url", "localhost", FieldType::Url{}, std::unexpected(invalid("url"))},
      {"email", "mailto:A@B.com", FieldType::Email{}, CellValue::text("A@b.com")},
      {"bad email", "a@b", FieldType::Email{}, std::unexpected(invalid("email"))},
      {"phone scientific", "1.5E+3", FieldType::Phone{}, CellValue::text("1500")},
      {"phone tidied",
       "555\xE2\x80\x93"
       "12  34",
       FieldType::Phone{}, CellValue::text("555-12 34")},
      {"phone hint", "1.23E+10", kText, CellValue::text("1.23E+10")},
      {"single by name", " done ", kSingle, CellValue::text("c_done")},
      {"single by id is unknown", "c_done", kSingle,
       std::unexpected(ModelError(ModelError::UnknownChoice{"c_done", {"a", "b", "Done"}}))},
      {"multi", "a, b, a,", kMulti, CellValue::json("[\"c_a\",\"c_b\"]")},
      {"multi unknown part", "a, x, y", kMulti,
       std::unexpected(ModelError(ModelError::UnknownChoice{"x", {"a", "b", "Done"}}))},
      {"multi only commas", " , ,", kMulti, CellValue::null()},
      {"formula", "1", FieldType::Formula{}, std::unexpected(invalid("cell type"))},
  };
  for (const auto& c : cases) EXPECT_EQ(check_cell_value(c.text, c.type), c.expected) << c.what;
  EXPECT_EQ(check_cell_value("1.23E+10", kText, "mobile phone"), CellValue::text("12300000000"));
  EXPECT_EQ(check_cell_value("1.23E+10", kText, "Phone"), CellValue::text("1.23E+10"));
}

TEST(CheckCellValue, SizeLimit) {
  const std::string at_limit(kMaxCellTextBytes, 'x');
  const std::string over(kMaxCellTextBytes + 1, 'x');
  EXPECT_TRUE(check_cell_value(at_limit, kText));
  EXPECT_EQ(check_cell_value(over, kText), std::unexpected(invalid("cell value")));
  EXPECT_EQ(check_cell_value("\"" + std::string(kMaxCellTextBytes, 'x') + "\"", FieldType::Json{}),
            std::unexpected(invalid("cell value")));
}

TEST(ParseCellText, LenientNumbers) {
  struct Case {
    std::string text;
    NumberFormat format;
    std::optional<CellValue> expected;
  };
  const std::vector<Case> cases = {
      {"123456789012345", {}, CellValue::number(123456789012345.0)},
      {"1234567890123456", {}, std::nullopt},  // an account number stays unconverted
      {"1,234.5", {}, std::nullopt},
      {"1,234.5", NumberFormat{.thousands = true}, CellValue::number(1234.5)},
      {"-1.5e3", {}, CellValue::number(-1500)},
      {"", {}, CellValue::null()},
      {"abc", NumberFormat{.thousands = true}, std::nullopt},
  };
  for (const auto& c : cases) {
    auto r = parse_cell_text(c.text, number_type(c.format));
    ASSERT_TRUE(r) << c.text;
    EXPECT_EQ(*r, c.expected) << c.text;
  }
  auto boolean = parse_cell_text("nope", FieldType::Boolean{});
  ASSERT_TRUE(boolean);
  EXPECT_EQ(*boolean, std::nullopt);
  // Computed types are refused before the text is looked at.
  auto computed = parse_cell_text("", FieldType::Formula{});
  ASSERT_FALSE(computed);
  EXPECT_EQ(computed.error(), invalid("cell type"));
}

TEST(IsPlainNumberText, Cases) {
  struct Case {
    std::string text;
    bool plain;
  };
  const std::vector<Case> cases = {
      {"12", true},
      {"-1.5e3", true},
      {"+.5", true},
      {"123456789012345", true},
      {"1234567890123456", false},
      {"1,2", false},
      {"--1", false},
      {"e5", false},
      {"-", false},
      {"1e999", false},
      {" 1", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_plain_number_text(c.text), c.plain) << c.text;
}

TEST(ConvertCellValueToType, ThroughText) {
  struct Case {
    std::string what;
    CellValue value;
    FieldType type;
    CellCoercion expected;
  };
  const std::vector<Case> cases = {
      {"number to text", CellValue::number(3.0), kText, {CellValue::text("3")}},
      {"big number to text", CellValue::number(1e23), kText, {CellValue::text("100000000000000000000000")}},
      {"text to number", CellValue::text(" 42 "), number_type(), {CellValue::number(42)}},
      {"text to number fails", CellValue::text("abc"), number_type(), {CellCoercion::NotConvertible{}}},
      {"null", CellValue::null(), kText, {CellCoercion::Empty{}}},
      {"blank", CellValue::text("  "), number_type(), {CellCoercion::Empty{}}},
      {"json null", CellValue::json("null"), kText, {CellCoercion::Empty{}}},
      {"json string", CellValue::json("\"hi\""), kText, {CellValue::text("hi")}},
      {"json object", CellValue::json("{\"a\":1}"), kText, {CellValue::text("{\"a\":1}")}},
      {"broken json", CellValue::json("{"), kText, {CellValue::text("{")}},
      {"boolean to text", CellValue::boolean(true), kText, {CellValue::text("true")}},
      {"date to text", CellValue::date(90'000'000), kText, {CellValue::text("1970-01-02T01:00:00Z")}},
      {"text to single", CellValue::text("Done"), kSingle, {CellValue::text("c_done")}},
      {"unknown choice", CellValue::text("Nope"), kSingle, {CellCoercion::NotConvertible{}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(convert_cell_value_to_type(c.value, c.type), c.expected) << c.what;
  }
  EXPECT_EQ(convert_cell_value_to_type(CellValue::text("1"), FieldType::Formula{}),
            std::unexpected(invalid("field type")));
}

TEST(CoerceCellInput, FromSelectTypes) {
  const std::vector<SelectChoice> fewer = {{ChoiceColor::Green, "c_a", "a"}};
  const FieldType multi_fewer = FieldType::MultiSelect{{fewer}};
  const FieldType single_fewer = FieldType::SingleSelect{{fewer}};
  struct Case {
    std::string what;
    CellValue value;
    const FieldType* old_type;
    const FieldType* new_type;
    CellCoercion expected;
  };
  const CellValue a_b_gone = CellValue::json("[\"c_a\",\"c_gone\",\"c_b\"]");
  const std::vector<Case> cases = {
      {"multi to text", a_b_gone, &kMulti, &kText, {CellValue::text("a, b")}},
      {"all ids gone", CellValue::json("[\"c_gone\"]"), &kMulti, &kText, {CellCoercion::NotConvertible{}}},
      {"empty multi", CellValue::null(), &kMulti, &kText, {CellCoercion::Empty{}}},
      {"multi to multi keeps known ids", a_b_gone, &kMulti, &multi_fewer, {CellValue::json("[\"c_a\"]")}},
      {"multi to single takes first kept", a_b_gone, &kMulti, &kSingle, {CellValue::text("c_a")}},
      {"single to multi", CellValue::text("c_b"), &kSingle, &kMulti, {CellValue::json("[\"c_b\"]")}},
      {"nothing kept", CellValue::text("c_b"), &kSingle, &single_fewer, {CellCoercion::NotConvertible{}}},
      {"single to number", CellValue::text("c_a"), &kSingle, nullptr, {CellCoercion::NotConvertible{}}},
  };
  const FieldType number = number_type();
  for (const auto& c : cases) {
    const FieldType& target = c.new_type ? *c.new_type : number;
    EXPECT_EQ(coerce_cell_input(c.value, *c.old_type, target), c.expected) << c.what;
  }
}

TEST(ConvertCellEdit, EditKinds) {
  using E = CellEditValue;
  struct Case {
    std::string what;
    CellEditValue edit;
    FieldType type;
    ModelResult<CellValue> expected;
  };
  const std::vector<Case> cases = {
      {"typed text kept untrimmed", {E::TypedText{" hi "}}, kText, CellValue::text(" hi ")},
      {"typed blank", {E::TypedText{"  "}}, number_type(), CellValue::null()},
      {"typed number",
       {E::TypedText{"1,5"}},
       number_type({.separators = NumberSeparators::PeriodComma}),
       CellValue::number(1.5)},
      {"typed bad number", {E::TypedText{"x"}}, number_type(), std::unexpected(invalid("cell"))},
      {"typed negative refused",
       {E::TypedText{"-1"}},
       number_type({.no_negatives = true}),
       std::unexpected(invalid("cell"))},
      {"typed true", {E::TypedText{" true "}}, FieldType::Boolean{}, CellValue::boolean(true)},
      {"typed yes", {E::TypedText{"yes"}}, FieldType::Boolean{}, std::unexpected(invalid("cell"))},
      {"typed date",
       {E::TypedText{"2024-06-15T10:00"}},
       date_type(),
       CellValue::date(days_from_civil(2024, 6, 15) * kMillisPerDay)},
      {"typed bad date", {E::TypedText{"soon"}}, date_type(), std::unexpected(invalid("date"))},
      {"typed json", {E::TypedText{" [1] "}}, FieldType::Json{}, CellValue::json(" [1] ")},
      {"typed json broken", {E::TypedText{"[1"}}, FieldType::Json{}, std::unexpected(invalid("json cell"))},
      {"typed into formula", {E::TypedText{"1"}}, FieldType::Formula{}, std::unexpected(invalid("cell"))},
      {"typed url", {E::TypedText{"Example.com"}}, FieldType::Url{}, CellValue::text("example.com")},
      {"typed choice", {E::TypedText{"done"}}, kSingle, CellValue::text("c_done")},
      {"empty", {E::Empty{}}, number_type(), CellValue::null()},
      {"text into number", {E::Text{"1"}}, number_type(), std::unexpected(invalid("cell type"))},
      {"number", {E::Number{2.5}}, number_type(), CellValue::number(2.5)},
      {"nan", {E::Number{std::numeric_limits<double>::quiet_NaN()}}, number_type(), std::unexpected(invalid("number"))},
      {"boolean", {E::Boolean{false}}, FieldType::Boolean{}, CellValue::boolean(false)},
      {"date text",
       {E::DateText{"2024-2-29"}},
       date_type(),
       CellValue::date(days_from_civil(2024, 2, 29) * kMillisPerDay)},
      {"date text with time", {E::DateText{"2024-02-29T10:00"}}, date_type(), std::unexpected(invalid("date"))},
      {"json text", {E::JsonText{"{}"}}, FieldType::Json{}, CellValue::json("{}")},
  };
  for (const auto& c : cases) EXPECT_EQ(convert_cell_edit(c.edit, c.type), c.expected) << c.what;
}

TEST(CheckCellJsonType, StoredForms) {
  const CellValue override_cell = make_override_cell(CellValue::text("x"), CellValue::number(1));
  const FieldType formula = FieldType::Formula{};
  struct Case {
    std::string what;
    CellValue value;
    FieldType type;
    std::optional<std::string> refusal;
  };
  const std::vector<Case> cases = {
      {"null anywhere", CellValue::null(), formula, std::nullopt},
      {"text in url", CellValue::text("x"), FieldType::Url{}, std::nullopt},
      {"number in text", CellValue::number(1), kText, "cell type"},
      {"infinite number", CellValue::number(std::numeric_limits<double>::infinity()), number_type(), "cell type"},
      {"date in date", CellValue::date(5), date_type(), std::nullopt},
      {"text in date", CellValue::text("2024-01-01"), date_type(), "cell type"},
      {"json in json", CellValue::json("[1]"), FieldType::Json{}, std::nullopt},
      {"broken json", CellValue::json("[1"), FieldType::Json{}, "json cell"},
      {"text in json", CellValue::text("[1]"), FieldType::Json{}, "cell type"},
      {"single id", CellValue::text("c_a"), kSingle, std::nullopt},
      {"single name with space", CellValue::text("In progress"), kSingle, "cell type"},
      {"multi ids", CellValue::json("[\"c_a\",\"c_b\"]"), kMulti, std::nullopt},
      {"multi any id form", CellValue::json("[\"zzz\"]"), kMulti, std::nullopt},
      {"multi empty array", CellValue::json("[]"), kMulti, "cell type"},
      {"multi duplicate", CellValue::json("[\"c_a\",\"c_a\"]"), kMulti, "cell type"},
      {"multi number element", CellValue::json("[1]"), kMulti, "cell type"},
      {"multi object", CellValue::json("{}"), kMulti, "cell type"},
      {"multi broken", CellValue::json("["), kMulti, "json cell"},
      {"multi text", CellValue::text("c_a"), kMulti, "cell type"},
      {"formula override", override_cell, formula, std::nullopt},
      {"formula plain", CellValue::number(1), formula, "formula cell"},
  };
  for (const auto& c : cases) {
    auto r = check_cell_json_type(c.value, c.type);
    if (c.refusal) {
      ASSERT_FALSE(r) << c.what;
      EXPECT_EQ(r.error(), ModelError::invalid_value(*c.refusal)) << c.what;
    } else {
      EXPECT_TRUE(r) << c.what;
    }
  }
}

}  // namespace
}  // namespace korvell::model
