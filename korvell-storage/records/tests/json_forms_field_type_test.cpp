#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/enrichment_config.hpp"
#include "platform/json/read.hpp"
#include "storage/records/field_type_json.hpp"

namespace korvell::storage::json_forms {
namespace {

namespace json = platform::json;
using model::FieldType;

const json::ReadContext kHeld{.source = json::Source::Document};

TEST(FieldTypeJson, CanonicalTextsRoundTripByteForByte) {
  const std::vector<std::string> texts = {
      R"("Text")",
      R"("Number")",
      R"("Boolean")",
      R"("Date")",
      R"("Json")",
      R"("Url")",
      R"("Email")",
      R"("Phone")",
      R"({"Number":{"decimals":2}})",
      R"({"Number":{"abbreviate":true,"currency":"€","currency_after":true,"decimals":0,"negative_parens":true,"no_negatives":true,"percent":true,"percent_whole":true,"separators":"space_comma","thousands":true}})",
      R"({"Date":{"format":"iso","include_time":true}})",
      R"({"Date":{"clock_24h":true,"format":"weekday_short","include_time":true,"time_zone":"Europe/Berlin"}})",
      R"({"Url":{"add_scheme":true,"strip_www":true}})",
      R"({"Url":{"add_scheme":true,"domain_only":true,"linkedin_canonical":true,"strip_query":true,"strip_scheme":true,"strip_trailing_slash":true,"strip_www":true}})",
      R"({"Formula":{"expression":"1","language_version":1,"referenced_field_ids":[]}})",
      R"({"Formula":{"expression":"{A} * 2","language_version":3,"referenced_field_ids":["a","b"],"result_type":"number","format":{"number":{}}}})",
      R"j({"Formula":{"expression":"NOW()","language_version":1,"referenced_field_ids":[],"result_type":"date","format":{"date":{"format":"us"}}}})j",
      R"({"SingleSelect":{"choices":[]}})",
      R"({"MultiSelect":{"choices":[{"color":"teal","id":"c1","name":"A \"q\""},{"color":"gray","id":"c2","name":"B"}]}})",
  };
  for (const auto& text : texts) {
    auto read = deserialize_field_type(text);
    ASSERT_TRUE(read.has_value()) << text << "\n" << read.error().to_string();
    auto written = serialize_field_type(*read);
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(*written, text);
    EXPECT_EQ(deserialize_field_type(*written).value(), *read);
  }
}

TEST(FieldTypeJson, ReadsLooserForms) {
  struct Case {
    std::string text;
    std::string canonical;
  };
  const std::vector<Case> cases = {
      {R"({"Number": {}})", R"("Number")"},
      {R"({"Number": []})", R"("Number")"},
      {R"({"Number": {"currency": null, "decimals": null, "separators": null}})", R"("Number")"},
      {R"({"Number": {"separators": {"period_comma": null}}})", R"({"Number":{"separators":"period_comma"}})"},
      {R"({"Date": {"include_time": true, "format": "iso"}})", R"({"Date":{"format":"iso","include_time":true}})"},
      {R"({"Date": [false, {"iso": null}]})", R"({"Date":{"format":"iso"}})"},
      {R"({"Url": {"strip_www": false}})", R"("Url")"},
      {R"({"Url": [true]})", R"({"Url":{"add_scheme":true}})"},
      {R"({"Text": null})", R"("Text")"},
      {R"({"Email":null})", R"("Email")"},
      {R"( "Phone" )"
       "\n",
       R"("Phone")"},
      {R"({"SingleSelect": [[["red","x","X"]]]})",
       R"({"SingleSelect":{"choices":[{"color":"red","id":"x","name":"X"}]}})"},
      {R"({"SingleSelect": {"choices": [{"name":"X","id":"x","color":{"pink":null}}]}})",
       R"({"SingleSelect":{"choices":[{"color":"pink","id":"x","name":"X"}]}})"},
      {R"({"Formula": {"expression": "1", "future": {"a": 1}, "result_type": null, "format": null}})",
       R"({"Formula":{"expression":"1","language_version":1,"referenced_field_ids":[]}})"},
      {R"({"Formula": ["x", 2]})", R"({"Formula":{"expression":"x","language_version":2,"referenced_field_ids":[]}})"},
  };
  for (const auto& c : cases) {
    auto read = deserialize_field_type(c.text);
    ASSERT_TRUE(read.has_value()) << c.text << "\n" << read.error().to_string();
    EXPECT_EQ(serialize_field_type(*read).value(), c.canonical) << c.text;
  }
}

TEST(FieldTypeJson, RefusesMalformedTypes) {
  const std::string twelve =
      "`Text`, `Number`, `Boolean`, `Date`, `Json`, `Formula`, `Enrichment`, `Url`, `Email`, `Phone`, "
      "`SingleSelect`, `MultiSelect`";
  struct Case {
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases = {
      {R"("Formula")", "invalid type: unit variant, expected newtype variant"},
      {R"("SingleSelect")", "invalid type: unit variant, expected newtype variant"},
      {R"("text")", "unknown variant `text`, expected one of " + twelve},
      {R"({"Texts": null})", "unknown variant `Texts`, expected one of " + twelve},
      {R"(5)", "invalid type: number, expected " + std::string(kFieldTypeExpectation)},
      {R"(null)", "invalid type: null, expected " + std::string(kFieldTypeExpectation)},
      {R"(["Text"])", "invalid type: sequence, expected " + std::string(kFieldTypeExpectation)},
      {R"({})", "invalid length 0, expected " + std::string(kFieldTypeExpectation)},
      {R"({"Text": null, "Json": null})", "invalid length 2, expected " + std::string(kFieldTypeExpectation)},
      {R"({"Text": {}})", "invalid type: map, expected unit"},
      {R"({"Number": null})", "invalid type: null, expected struct NumberFormat"},
      {R"({"Number": {"decimals": 256}})", "invalid value: integer `256`, expected u8"},
      {R"({"Number": {"decimals": -1}})", "invalid value: integer `-1`, expected u8"},
      {R"({"Number": {"thousands": null}})", "invalid type: null, expected a boolean"},
      {R"({"Number": {"separators": "comma"}})",
       "unknown variant `comma`, expected one of `comma_period`, `period_comma`, `space_comma`"},
      {R"({"Number": {"round": true}})",
       "unknown field `round`, expected one of `abbreviate`, `currency`, `currency_after`, `decimals`, "
       "`negative_parens`, `no_negatives`, `percent`, `percent_whole`, `separators`, `thousands`"},
      {R"({"Number": {"decimals": 1, "decimals": 2}})", "duplicate field `decimals`"},
      {R"({"Date": {"format": "ISO"}})",
       "unknown variant `ISO`, expected one of `local`, `friendly`, `us`, `european`, `iso`, `weekday`, "
       "`weekday_short`"},
      {R"({"Url": [true, true, true, true, true, true, true, true]})",
       "invalid length 8, expected fewer elements in array"},
      {R"({"SingleSelect": {"choices": [{"color": "teal", "id": "a", "name": "A", "x": 1}]}})",
       "unknown field `x`, expected one of `color`, `id`, `name`"},
      {R"({"SingleSelect": {"choices": [{"id": "a", "name": "A"}]}})", "missing field `color`"},
      {R"({"SingleSelect": {"choices": [{"color": "grey", "id": "a", "name": "A"}]}})",
       "unknown variant `grey`, expected one of `blue`, `cyan`, `teal`, `green`, `yellow`, `orange`, `red`, "
       "`pink`, `purple`, `gray`"},
      {R"({"SingleSelect": {}})", "missing field `choices`"},
      {R"({"Formula": {}})", "missing field `expression`"},
      {R"({"Formula": {"expression": "1", "format": "number"}})",
       "invalid type: unit variant, expected newtype variant"},
      {R"({"Formula": {"expression": "1", "format": {"text": {}}}})",
       "unknown variant `text`, expected `number` or `date`"},
      {R"({"Formula": {"expression": "1", "language_version": -1}})", "invalid value: integer `-1`, expected u32"},
      {R"({"Formula": {"expression": "1", "language_version": 4294967296}})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"Formula": {"expression": "1", "language_version": 1.5}})",
       "invalid type: floating point `1.5`, expected u32"},
      {R"({"Enrichment": 5})", "invalid type: number, expected struct EnrichmentConfig"},
      {R"("Text" x)", "trailing characters"},
  };
  for (const auto& c : cases) {
    auto read = deserialize_field_type(c.text);
    ASSERT_FALSE(read.has_value()) << c.text;
    EXPECT_EQ(read.error().message, c.message) << c.text;
    EXPECT_TRUE(read.error().has_position()) << c.text;
  }
}

TEST(FieldTypeJson, HeldDocumentsAcceptEmptyObjectsForUnits) {
  struct Case {
    std::string text;
    std::string canonical;  // empty: refused with `message`
    std::string message;
  };
  const std::vector<Case> cases = {
      {R"({"Text": {}})", R"("Text")", ""},
      {R"({"Date": {"format": {"iso": {}}}})", R"({"Date":{"format":"iso"}})", ""},
      {R"({"Formula": {"expression": "1", "result_type": {"text": {}}}})",
       R"({"Formula":{"expression":"1","language_version":1,"referenced_field_ids":[],"result_type":"text"}})", ""},
      {R"({"Text": null, "Json": null})", "", "invalid length 2, expected " + std::string(kFieldTypeExpectation)},
      {R"({"Date": {"format": {}}})", "", "invalid value: map, expected map with a single key"},
      {R"({"Date": {"format": {"iso": null, "us": null}}})", "", "invalid value: map, expected map with a single key"},
      {R"({"Date": {"format": 1}})", "", "invalid type: number, expected string or map"},
  };
  for (const auto& c : cases) {
    auto doc = json::parse(c.text).value();
    auto read = field_type_from_value(doc, kHeld);
    if (c.canonical.empty()) {
      ASSERT_FALSE(read.has_value()) << c.text;
      EXPECT_EQ(read.error().message, c.message) << c.text;
      EXPECT_FALSE(read.error().has_position()) << c.text;
    } else {
      ASSERT_TRUE(read.has_value()) << c.text << "\n" << read.error().to_string();
      EXPECT_EQ(serialize_field_type(*read).value(), c.canonical);
    }
  }
}

TEST(FieldTypeJson, NamesAndColoursMatchExactly) {
  EXPECT_EQ(field_type_from_name("Number").value(), FieldType(FieldType::Number{}));
  EXPECT_EQ(field_type_from_name("Url").value(), FieldType(FieldType::Url{}));
  EXPECT_EQ(field_type_from_name("Email").value(), FieldType(FieldType::Email{}));
  EXPECT_FALSE(field_type_from_name("email").has_value());
  EXPECT_EQ(field_type_from_name("Enrichment").error().message, "invalid type: unit variant, expected newtype variant");

  EXPECT_EQ(choice_color_from_name("blue").value(), model::ChoiceColor::Blue);
  EXPECT_EQ(choice_color_from_name("gray").value(), model::ChoiceColor::Gray);
  EXPECT_EQ(choice_color_from_name("Gray").error().message,
            "unknown variant `Gray`, expected one of `blue`, `cyan`, `teal`, `green`, `yellow`, `orange`, `red`, "
            "`pink`, `purple`, `gray`");
}

TEST(FieldTypeJson, FormulaDefinitionReadsAlone) {
  auto read = formula_definition_from_json(R"({"expression": "1"})");
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->language_version, 1u);
  EXPECT_TRUE(read->referenced_field_ids.empty());
  EXPECT_FALSE(read->result_type.has_value());
  EXPECT_FALSE(read->format.has_value());
  EXPECT_EQ(formula_definition_to_json(*read), R"({"expression":"1","language_version":1,"referenced_field_ids":[]})");

  auto with_format = formula_definition_from_json(R"({"expression":"1","format":{"number":{}}})").value();
  EXPECT_EQ(with_format.format, model::FormulaFormat(model::NumberFormat{}));
  EXPECT_EQ(formula_definition_to_json(with_format),
            R"({"expression":"1","language_version":1,"referenced_field_ids":[],"format":{"number":{}}})");
  EXPECT_FALSE(formula_definition_from_json(R"({"expression":"1"} 1)").has_value());
  // unknown members are skipped, even repeated; known ones may not repeat
  EXPECT_TRUE(formula_definition_from_json(R"({"expression":"1","x":1,"x":2})").has_value());
  EXPECT_EQ(formula_definition_from_json(R"({"expression":"1","expression":"2"})").error().message,
            "duplicate field `expression`");
}

TEST(FieldTypeJson, StoredRowsCompleteABareFormulaFromTheFormulaColumn) {
  auto from_column =
      field_type_from_stored_row(R"("Formula")", R"({"expression":"{a}+1","referenced_field_ids":["a"]})");
  ASSERT_TRUE(from_column.has_value());
  EXPECT_EQ(from_column->get_if<FieldType::Formula>()->definition.expression, "{a}+1");

  auto without_column = field_type_from_stored_row(R"("Formula")", std::nullopt);
  ASSERT_TRUE(without_column.has_value());
  EXPECT_EQ(*without_column, FieldType(FieldType::Formula{}));

  EXPECT_EQ(field_type_from_stored_row(R"("Email")", std::nullopt).value(), FieldType(FieldType::Email{}));
  EXPECT_FALSE(field_type_from_stored_row(R"( "Formula")", std::nullopt).has_value());  // not exactly the bare name
  EXPECT_FALSE(field_type_from_stored_row(R"("Formula")", "{").has_value());
}

TEST(FieldTypeJson, EnrichmentTypesRoundTripWithoutSetUp) {
  const std::string text = R"({"Enrichment":{"provider_id":"p","method_id":"m","input_map":{},"output_path":"/",)"
                           R"("scope":{"kind":"first_n","n":5,"cap":50}}})";
  auto read = deserialize_field_type(text);
  ASSERT_TRUE(read) << read.error().to_string();
  ASSERT_TRUE(read->is<FieldType::Enrichment>());
  EXPECT_EQ(read->get_if<FieldType::Enrichment>()->config->method_id, "m");
  EXPECT_EQ(serialize_field_type(*read).value_or(""), text);

  // The payload's own faults come from the configuration reader.
  auto partial = deserialize_field_type(R"({"Enrichment": {"provider_id": "p"}})");
  ASSERT_FALSE(partial);
  EXPECT_EQ(partial.error().message, "missing field `method_id`");
  auto scalar = deserialize_field_type(R"({"Enrichment": 1})");
  ASSERT_FALSE(scalar);
  EXPECT_EQ(scalar.error().message, "invalid type: number, expected struct EnrichmentConfig");
}

}  // namespace
}  // namespace korvell::storage::json_forms
