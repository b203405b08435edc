#include <gtest/gtest.h>

#include "connector_kit/list_import_contract.hpp"
#include "connector_kit/object_options.hpp"
#include "platform/json/read.hpp"
#include "waterfall_fixtures.hpp"

namespace korvell::connector_kit {
namespace {

using model::ModelError;
using platform::json::Value;

Value json(std::string_view text) {
  auto v = platform::json::parse(text);
  EXPECT_TRUE(v) << text;
  return v ? *v : Value();
}

TEST(ListImportContract, PageTokens) {
  struct Case {
    ListPageToken token;
    std::optional<std::string> error;
  };
  const std::vector<Case> cases = {
      {PageNumber{0}, "list import page"},
      {PageNumber{1}, std::nullopt},
      {PageCursor{std::string(1024, 'c')}, std::nullopt},
      {PageCursor{std::string(1025, 'c')}, "list import cursor"},
      {PageCursor{" abc"}, "list import cursor"},
      {PageCursor{"abc\u00A0"}, "list import cursor"},
      {PageCursor{"a\tb"}, "list import cursor"},
      {PageCursor{"a\x7F"}, "list import cursor"},
      {PageCursor{""}, "list import cursor"},
      {PageCursor{"Zürich-页"}, std::nullopt},
      {PageOffset{UINT64_MAX, 1}, "list import offset"},
      {PageOffset{UINT64_MAX - 1, 1}, std::nullopt},
      {PageOffset{0, 500}, std::nullopt},
      {PageOffset{0, 501}, "list import offset"},
      {PageOffset{0, 0}, "list import offset"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto result = check_list_page_token(cases[i].token);
    if (cases[i].error) {
      EXPECT_EQ(result.error(), ModelError::invalid_value(*cases[i].error)) << i;
    } else {
      EXPECT_TRUE(result) << i;
    }
  }
  EXPECT_EQ(check_list_page_token(PageNumber{0}).error().message(), "invalid list import page");
}

TEST(ListImportContract, Mappings) {
  using M = ListFieldMapping;
  EXPECT_TRUE(check_list_import_mappings({}));
  EXPECT_TRUE(check_list_import_mappings(std::vector<M>{{"/a", "f1"}, {"/a", "f2"}}));
  EXPECT_EQ(check_list_import_mappings(std::vector<M>{{"/a", "f1"}, {"/b", "f1"}}).error(),
            ModelError::invalid_value("list import mapping field"));
  EXPECT_EQ(check_list_import_mappings(std::vector<M>{{"/a", "f-1"}}).error(),
            ModelError::invalid_value("list import mapping field"));
  EXPECT_EQ(check_list_import_mappings(std::vector<M>{{"/a", std::string(129, 'f')}}).error(),
            ModelError::invalid_value("list import mapping field"));
  EXPECT_EQ(check_list_import_mappings(std::vector<M>{{"a", "f1"}}).error(), ModelError::invalid_value("json path"));
  std::vector<M> many(257, M{"bad", ""});
  EXPECT_EQ(check_list_import_mappings(many).error(), ModelError::invalid_value("list import mappings"));
  std::vector<M> full;
  for (int i = 0; i < 256; ++i) full.push_back({"/a", "f" + std::to_string(i)});
  EXPECT_TRUE(check_list_import_mappings(full));
}

TEST(ListImportContract, OriginCells) {
  EXPECT_EQ(with_import_source(json(R"("plain")"), "list:apollo:people"),
            json(R"({"value":"plain","korvell_source":"list:apollo:people"})"));
  EXPECT_EQ(with_import_source(json(R"({"a":1,"korvell_source":"old","b":2})"), "csv:x"),
            json(R"({"a":1,"korvell_source":"csv:x","b":2})"));
  const Value item = json(R"({"name":"Ann"})");
  EXPECT_EQ(with_import_source(item, "s"), json(R"({"name":"Ann","korvell_source":"s"})"));
  EXPECT_EQ(item, json(R"({"name":"Ann"})"));

  formula::FormulaRow cells = {{"origin", model::CellValue::text("old")}};
  ASSERT_TRUE(store_list_import_origin(cells, item, "list:p:m", "origin"));
  EXPECT_EQ(cells.at("origin"), model::CellValue::json(R"({"name":"Ann","korvell_source":"list:p:m"})"));
  EXPECT_EQ(store_list_import_origin(cells, item, "s", "   ").error(),
            ModelError::invalid_value("list import origin field"));
  // The limit is on the whole text: 100000 bytes pass, one more does not.
  const std::string frame = R"({"value":"","korvell_source":"s"})";
  formula::FormulaRow big;
  EXPECT_TRUE(store_list_import_origin(big, Value(std::string(100000 - frame.size(), 'x')), "s", "o"));
  EXPECT_EQ(store_list_import_origin(big, Value(std::string(100001 - frame.size(), 'x')), "s", "o").error(),
            ModelError::invalid_value("list import origin size"));
}

TEST(ListImportContract, SourceLabels) {
  testing::install_test_catalog();
  struct Case {
    std::string_view cell;
    std::optional<std::string> label;
  };
  const Case cases[] = {
      {R"({"korvell_source":"list:sequencer:campaigns"})", "Sequencer"},
      {R"({"korvell_source":"list:sequencer"})", "List import"},
      {R"({"korvell_source":"list:nobody:x"})", "List import"},
      {R"({"korvell_source":"csv:"})", "CSV import"},
      {R"({"korvell_source":"webhook:abc"})", "Webhook"},
      {R"({"korvell_source":"CSV:x"})", std::nullopt},
      {R"({"korvell_source":"csv"})", std::nullopt},
      {R"({"korvell_source":3})", std::nullopt},
      {R"(["korvell_source"])", std::nullopt},
      {"not json", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(import_source_label(c.cell), c.label) << c.cell;
  EXPECT_EQ(list_import_source_label("sequencer", "list_campaigns"), "Sequencer \u00B7 list_campaigns");
  EXPECT_EQ(list_import_source_label("sequencer", "nope"), "Source");
  EXPECT_EQ(list_import_source_label("nobody", "x"), "Source");
}

TEST(ObjectOptions, InputsFindTheirObjectList) {
  testing::install_test_catalog();
  const auto list = find_input_object_list("sequencer", "add_lead", "campaign_id");
  ASSERT_TRUE(list);
  EXPECT_EQ(list->list_method_id, "list_campaigns");
  EXPECT_FALSE(find_input_object_list("sequencer", "add_lead", "tag_id"));  // not declared
  EXPECT_FALSE(find_input_object_list("sequencer", "nope", "campaign_id"));
  EXPECT_FALSE(find_input_object_list("sequencer", "add_lead", "Campaign_id"));
}

TEST(ObjectOptions, PageNumbers) {
  for (std::string_view ok : {"2", "500", "0002"}) EXPECT_TRUE(parse_option_page_number(ok)) << ok;
  for (std::string_view bad : {"1", "501", "0", "+3", " 3", "3.0", "", "123456789012345678901234567890"}) {
    EXPECT_FALSE(parse_option_page_number(bad)) << bad;
  }
  EXPECT_EQ(next_page_text(1), "2");
  EXPECT_EQ(next_page_text(UINT64_MAX), "18446744073709551615");
}

std::vector<OptionItem> drain(OptionItems items) {
  std::vector<OptionItem> out;
  while (auto item = items.next()) out.push_back(std::move(*item));
  return out;
}

TEST(ObjectOptions, ItemsBecomeChoices) {
  const CatalogObjectList object{"p", "campaigns", "list", "/data", "/id", "/name", false};
  const auto items = json(R"([
    {"id": "", "name": "empty key"},
    {"id": true, "name": "boolean key"},
    {"name": "no key"},
    {"id": 0},
    {"id": "c1", "name": "   "},
    {"id": "c2", "name": "  ACME Corp  "},
    {"id": 7, "name": "Other"}
  ])");
  const auto all = drain(option_items(items.as_array(), object, std::nullopt, 10));
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0].key, Value(0));
  EXPECT_EQ(all[0].label, "0");
  EXPECT_EQ(all[1].label, "c1");
  EXPECT_EQ(all[2].label, "ACME Corp");
  EXPECT_FALSE(all[0].property);
  EXPECT_EQ(drain(option_items(items.as_array(), object, "acme", 10)).size(), 1u);
  EXPECT_EQ(drain(option_items(items.as_array(), object, "ACME", 10)).size(), 0u);
  EXPECT_EQ(drain(option_items(items.as_array(), object, std::nullopt, 2)).size(), 2u);

  const std::string long_label = std::string(200, 'a') + "needle" + std::string(44, 'b');
  Value long_item = platform::json::Object{{"id", "x"}, {"name", long_label}};
  const std::vector<Value> one = {long_item};
  EXPECT_TRUE(drain(option_items(one, object, "needle", 5)).empty());
  EXPECT_EQ(drain(option_items(one, object, std::nullopt, 5))[0].label.size(), 200u);
}

TEST(ObjectOptions, PropertyItems) {
  const CatalogObjectList object{"p", "fields", "list", "/data", "/key", "/key", true};
  const auto items = json(R"([
    {"key": "a", "type": "enum", "choices": ["a", "b"]},
    {"key": "b", "type": "colour"},
    {"key": "c", "type": "string", "format": null, "required": true},
    {"key": "d", "type": "string", "required": "yes"},
    ["string", "email", true],
    ["string", null, false, [], "extra"]
  ])");
  const CatalogObjectList positional{"p", "fields", "list", "/data", "/0", "", true};
  const auto read = drain(option_items(items.as_array(), object, std::nullopt, 10));
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].property,
            (OptionProperty{InputType::Enum, std::nullopt, std::vector<std::string>{"a", "b"}, false}));
  EXPECT_EQ(read[1].property, (OptionProperty{InputType::String, std::nullopt, std::nullopt, true}));
  const std::vector<Value> arrays = {items.as_array()[4], items.as_array()[5]};
  const auto by_position = drain(option_items(arrays, positional, std::nullopt, 10));
  ASSERT_EQ(by_position.size(), 1u);
  EXPECT_EQ(by_position[0].property, (OptionProperty{InputType::String, "email", std::nullopt, true}));
}

}  // namespace
}  // namespace korvell::connector_kit
