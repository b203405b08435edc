#include "model/field_type.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvell::model {
namespace {

ModelResult<void> check_number(NumberFormat format) {
  return validate_field_type(FieldType::Number{std::move(format)});
}

TEST(ValidateFieldType, NumberFormatCurrencyAndDecimals) {
  struct Case {
    std::optional<std::string> currency;
    std::optional<std::uint8_t> decimals;
    bool ok;
  };
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, true},
      {"USD", std::nullopt, true},
      {"US$", std::nullopt, true},
      {"\xE2\x82\xAC", std::nullopt, true},  // euro sign, three bytes
      {"ABCDEFGH", std::nullopt, true},      // eight bytes
      {"", std::nullopt, false},
      {"ABCDEFGHI", std::nullopt, false},  // nine bytes
      {"US1", std::nullopt, false},
      {"A\tB", std::nullopt, false},
      {"A\xC2\x85", std::nullopt, false},  // U+0085, a C1 control
      {std::nullopt, 8, true},
      {std::nullopt, 9, false},
      {std::nullopt, 0, true},
  };
  for (const auto& c : cases) {
    NumberFormat format;
    format.currency = c.currency;
    format.decimals = c.decimals;
    auto r = check_number(format);
    EXPECT_EQ(r.has_value(), c.ok) << c.currency.value_or("<none>") << " " << int(c.decimals.value_or(0));
    if (!r) {
      EXPECT_EQ(r.error(), ModelError::invalid_value("number format"));
    }
  }
}

std::vector<SelectChoice> choices_named(std::vector<std::string> names) {
  std::vector<SelectChoice> out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    out.push_back({ChoiceColor::Blue, "c" + std::to_string(i), names[i]});
  }
  return out;
}

TEST(ValidateSelectChoices, CountLimit) {
  std::vector<std::string> names;
  for (int i = 0; i < 500; ++i) names.push_back("n" + std::to_string(i));
  EXPECT_TRUE(validate_select_choices(choices_named(names)));
  names.push_back("one more");
  EXPECT_EQ(validate_select_choices(choices_named(names)).error(), ModelError::invalid_value("select choices"));
}

TEST(ValidateSelectChoices, ChoiceRules) {
  struct Case {
    std::string what;
    std::vector<SelectChoice> choices;
    bool ok;
  };
  const std::string long_id(129, 'a');
  const std::vector<Case> cases = {
      {"plain", {{ChoiceColor::Red, "choice_1A", "Done"}}, true},
      {"id of 128 bytes", {{ChoiceColor::Red, std::string(128, 'a'), "Done"}}, true},
      {"id with hyphen", {{ChoiceColor::Red, "a-b", "Done"}}, false},
      {"non-ASCII id", {{ChoiceColor::Red, "\xC3\xA9", "Done"}}, false},
      {"empty id", {{ChoiceColor::Red, "", "Done"}}, false},
      {"id of 129 bytes", {{ChoiceColor::Red, long_id, "Done"}}, false},
      {"empty name", {{ChoiceColor::Red, "a", ""}}, false},
      {"trailing space", {{ChoiceColor::Red, "a", "Done "}}, false},
      {"leading no-break space",
       {{ChoiceColor::Red, "a",
         "\xC2\xA0"
         "Done"}},
       false},
      {"name of 256 bytes", {{ChoiceColor::Red, "a", std::string(256, 'x')}}, false},
      {"name of 255 bytes", {{ChoiceColor::Red, "a", std::string(255, 'x')}}, true},
      {"ids differing in case", {{ChoiceColor::Red, "a", "One"}, {ChoiceColor::Red, "A", "Two"}}, true},
      {"same id", {{ChoiceColor::Red, "a", "One"}, {ChoiceColor::Red, "a", "Two"}}, false},
      {"names differing in case", {{ChoiceColor::Red, "a", "Done"}, {ChoiceColor::Red, "b", "DONE"}}, false},
      {"non-ASCII names differing in case",
       {{ChoiceColor::Red, "a", "\xC3\x89t\xC3\xA9"}, {ChoiceColor::Red, "b", "\xC3\xA9t\xC3\xA9"}},
       false},
  };
  for (const auto& c : cases) {
    auto r = validate_select_choices(c.choices);
    EXPECT_EQ(r.has_value(), c.ok) << c.what;
    if (!r) {
      EXPECT_EQ(r.error(), ModelError::invalid_value("select choice")) << c.what;
    }
  }
}

TEST(ValidateSelectChoices, TotalNameBytes) {
  // 257 names of 255 bytes hold 65,535 bytes; one more byte reaches the
  // limit of 65,536, two pass it.
  std::vector<SelectChoice> choices;
  for (int i = 0; i < 257; ++i) {
    std::string name = std::to_string(i);
    name.resize(255, 'x');
    choices.push_back({ChoiceColor::Gray, "c" + std::to_string(i), name});
  }
  choices.push_back({ChoiceColor::Gray, "last", "y"});
  EXPECT_TRUE(validate_select_choices(choices));
  choices.back().name = "yz";
  EXPECT_EQ(validate_select_choices(choices).error(), ModelError::invalid_value("select choice"));
}

TEST(ValidateFieldType, SelectAndDateAndOthers) {
  EXPECT_FALSE(validate_field_type(FieldType::MultiSelect{{choices_named({"A", "a"})}}));
  EXPECT_TRUE(validate_field_type(FieldType::SingleSelect{{choices_named({"A", "B"})}}));
  DateOptions known;
  known.time_zone = "Europe/Berlin";
  EXPECT_TRUE(validate_field_type(FieldType::Date{known}));
  DateOptions unknown;
  unknown.time_zone = "Mars/Olympus";
  EXPECT_EQ(validate_field_type(FieldType::Date{unknown}).error(), ModelError::invalid_value("time zone"));
  EXPECT_TRUE(validate_time_zone(std::nullopt));
  EXPECT_TRUE(validate_time_zone("UTC"));
  EXPECT_FALSE(validate_time_zone("../../etc/passwd"));
  EXPECT_TRUE(validate_field_type(FieldType::Formula{}));
  EXPECT_TRUE(validate_field_type(FieldType::Text{}));
}

TEST(FieldType, KindsNamesAndComputed) {
  EXPECT_EQ(FieldType().kind(), FieldTypeKind::Text);
  EXPECT_EQ(FieldType(FieldType::MultiSelect{}).kind(), FieldTypeKind::MultiSelect);
  EXPECT_TRUE(FieldType(FieldType::Formula{}).is_computed());
  EXPECT_FALSE(FieldType(FieldType::Json{}).is_computed());
  EXPECT_EQ(field_type_kind_name(FieldTypeKind::SingleSelect), "SingleSelect");
  EXPECT_EQ(field_type_kind_names().size(), 12u);
  EXPECT_EQ(field_type_kind_from_name("Url"), FieldTypeKind::Url);
  EXPECT_EQ(field_type_kind_from_name("url"), std::nullopt);
  EXPECT_EQ(choice_color_from_name("gray"), ChoiceColor::Gray);
  EXPECT_EQ(choice_color_from_name("grey"), std::nullopt);
  EXPECT_EQ(date_format_name(DateFormat::WeekdayShort), "weekday_short");
  EXPECT_EQ(number_separators_from_name("space_comma"), NumberSeparators::SpaceComma);
  EXPECT_EQ(formula_result_type_name(FormulaResultType::Date), "date");
}

TEST(FieldType, ValueSemantics) {
  FieldType a = FieldType::Number{NumberFormat{.decimals = 2}};
  FieldType b = a;
  EXPECT_EQ(a, b);
  b.get_if<FieldType::Number>()->format.decimals = 3;
  EXPECT_NE(a, b);
  EXPECT_TRUE(NumberFormat{}.is_default());
  EXPECT_FALSE(NumberFormat{.thousands = true}.is_default());
  EXPECT_NE(FieldType(FieldType::SingleSelect{}), FieldType(FieldType::MultiSelect{}));
}

}  // namespace
}  // namespace korvell::model
