#include <gtest/gtest.h>
#include <algorithm>

#include "connector_kit/json_sources/json_path_matching.hpp"
#include "connector_kit/json_sources/json_sources.hpp"
#include "connector_kit/json_sources/json_tree_values.hpp"
#include "model/field_semantics/mod.hpp"
#include "platform/json/read.hpp"
#include "platform/json/write.hpp"

namespace korvell::connector_kit {
namespace {

using formula::FormulaRow;
using model::CellValue;
using model::FieldDef;
using platform::json::Value;

Value json(std::string_view text) {
  auto v = platform::json::parse(text);
  EXPECT_TRUE(v) << text;
  return v ? *v : Value();
}

std::vector<FormulaRow> rows_of(std::initializer_list<std::string_view> cells) {
  std::vector<FormulaRow> rows;
  for (auto cell : cells) rows.push_back({{"src", CellValue::json(std::string(cell))}});
  return rows;
}

const JsonShapeEntry* entry(const JsonShape& shape, std::string_view path) {
  for (const auto& e : shape.entries) {
    if (e.path == path) return &e;
  }
  return nullptr;
}

TEST(JsonSources, ColumnShapes) {
  const auto mixed = json_column_shape("src", rows_of({R"({"a":1})", R"({"a":"x"})"}));
  EXPECT_EQ(mixed.rows, 2u);
  ASSERT_EQ(mixed.entries.size(), 1u);
  EXPECT_EQ(mixed.entries[0], (JsonShapeEntry{"/a", "1", "mixed", 1.0}));
  const auto nullable = json_column_shape("src", rows_of({R"({"a":null})", R"({"a":3})"}));
  EXPECT_EQ(nullable.entries[0].type, "number");

  const auto items = json_column_shape("src", rows_of({R"({"items":[{"n":1},{"n":2}]})"}));
  EXPECT_EQ(entry(items, "/items")->type, "array");
  EXPECT_EQ(entry(items, "/items/*")->type, "object");
  EXPECT_EQ(entry(items, "/items/*/n")->share, 1.0);
  EXPECT_EQ(entry(items, "/items/*/n")->example, "1");

  const auto escaped =
      json_column_shape("src", rows_of({R"({"a/b":1,"~":2,"_korvell_display":{"x":1},"o":{"_korvell_display":3}})"}));
  EXPECT_TRUE(entry(escaped, "/a~1b"));
  EXPECT_TRUE(entry(escaped, "/~0"));
  EXPECT_FALSE(entry(escaped, "/_korvell_display"));
  EXPECT_FALSE(entry(escaped, "/_korvell_display/x"));
  EXPECT_TRUE(entry(escaped, "/o/_korvell_display"));

  // Shares of three rows, text cells not counted, ordered by share then path.
  auto three = rows_of({R"({"x":1,"y":1})", R"({"y":2})", R"({"z":"t"})"});
  three.push_back({{"src", CellValue::text(R"({"x":1})")}});
  const auto shares = json_column_shape("src", three);
  EXPECT_EQ(shares.rows, 3u);
  ASSERT_EQ(shares.entries.size(), 3u);
  EXPECT_EQ(shares.entries[0].path, "/y");
  EXPECT_DOUBLE_EQ(shares.entries[0].share, 0.67);
  EXPECT_EQ(shares.entries[1].path, "/x");
  EXPECT_DOUBLE_EQ(shares.entries[1].share, 0.33);

  const std::string long_text(60, 'e');
  const auto example = json_column_shape("src", rows_of({R"({"t":")" + long_text + R"("})"}));
  EXPECT_EQ(example.entries[0].example, std::string(48, 'e') + "\u2026");
}

TEST(JsonSources, ShapeCaps) {
  std::string deep;
  for (int i = 0; i < 65; ++i) deep += R"({"d":)";
  deep += "1";
  for (int i = 0; i < 65; ++i) deep += "}";
  const auto shape = json_column_shape("src", rows_of({deep}));
  std::size_t longest = 0;
  for (const auto& e : shape.entries)
    longest = std::max(longest, static_cast<std::size_t>(std::count(e.path.begin(), e.path.end(), '/')));
  EXPECT_EQ(longest, 64u);

  std::string wide = "{";
  for (int i = 0; i < 500; ++i) wide += (i ? "," : "") + std::string("\"k") + std::to_string(i) + "\":1";
  wide += "}";
  auto rows = rows_of({wide, R"({"k0":2,"new":{"deeper":1}})"});
  const auto capped = json_column_shape("src", rows);
  EXPECT_EQ(capped.entries.size(), 500u);
  EXPECT_FALSE(entry(capped, "/new"));
  EXPECT_EQ(entry(capped, "/k0")->share, 1.0);
}

TEST(JsonSources, ValueTreesUnderABudget) {
  std::string numbers = "[";
  for (int i = 0; i < 600; ++i) numbers += (i ? "," : "") + std::to_string(i);
  numbers += "]";
  auto [nodes, truncated] = json_paths_capped(json(numbers), 500);
  EXPECT_EQ(nodes.size(), 500u);
  EXPECT_EQ(nodes.back().name, "499");
  EXPECT_TRUE(truncated);
  std::string exact = "[";
  for (int i = 0; i < 500; ++i) exact += (i ? "," : "") + std::to_string(i);
  exact += "]";
  EXPECT_FALSE(json_paths_capped(json(exact), 500).second);
  EXPECT_TRUE(json_paths_capped(json("7"), 500).first.empty());

  const auto tree = json_paths_capped(json(R"({"a/b":{"c":[true,null]},"s":"text","n":1.50})"), 500).first;
  ASSERT_EQ(tree.size(), 3u);
  EXPECT_EQ(tree[0].path, "/a~1b");
  EXPECT_EQ(tree[0].name, "a/b");
  EXPECT_EQ(tree[0].text, "{1 keys}");
  EXPECT_EQ(tree[0].children[0].text, "[2 items]");
  EXPECT_EQ(tree[0].children[0].children[1].path, "/a~1b/c/1");
  EXPECT_EQ(tree[0].children[0].children[1].replacement_text, "null");
  EXPECT_FALSE(tree[0].replacement_text);
  EXPECT_EQ(tree[2].replacement_text, "1.50");
  EXPECT_EQ(tree[2].kind, JsonNodeKind::Number);

  std::vector<JsonTreeNode> unsorted = tree;
  sort_path_tree(unsorted);
  EXPECT_EQ(unsorted[0].name, "a/b");
  EXPECT_EQ(unsorted[1].name, "n");
  EXPECT_EQ(unsorted[2].name, "s");
}

TEST(JsonSources, LookupColumns) {
  const FieldDef source{"src", "src", "Company", model::FieldType::Json{}};
  const FieldDef text{"txt", "txt", "Text", model::FieldType::Text{}};
  const auto lookup = [](std::string expression) {
    return FieldDef{"lk", "lk", "Lookup",
                    model::FieldType::Formula{model::FormulaDefinition{expression, 1, {}, {}, {}}}};
  };
  const std::vector<FieldDef> fields = {source, text};

  auto formula = json_lookup_formula("src", "/a b/\"q\"", model::FormulaResultType::Text);
  ASSERT_TRUE(formula);
  EXPECT_EQ(formula->expression, R"(JSON_LOOKUP({src}, "/a b/\"q\""))");
  EXPECT_EQ(formula->referenced_field_ids, std::vector<std::string>{"src"});
  EXPECT_EQ(formula->result_type, model::FormulaResultType::Text);
  EXPECT_EQ(json_lookup_formula("src", "/a/", std::nullopt).error(), model::ModelError::invalid_value("json path"));

  const auto found = json_lookup_source(lookup(R"(JSON_LOOKUP({src}, "/domain"))"), fields);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->first->id, "src");
  EXPECT_EQ(found->second, "/domain");
  EXPECT_TRUE(json_lookup_source(lookup(R"(FIRST_NONBLANK(JSON_LOOKUP({src}, "/a"), "none"))"), fields));
  EXPECT_FALSE(json_lookup_source(lookup(R"(FIRST_NONBLANK(JSON_LOOKUP({src}, "/a"), "x", "y"))"), fields));
  EXPECT_FALSE(json_lookup_source(lookup(R"(JSON_LOOKUP({txt}, "/a"))"), fields));
  EXPECT_FALSE(json_lookup_source(lookup(R"(JSON_LOOKUP({gone}, "/a"))"), fields));
  EXPECT_FALSE(json_lookup_source(text, fields));

  const auto described = describe_json_lookup_column(lookup(R"(JSON_LOOKUP({src}, "/v"))"), fields,
                                                     rows_of({R"({"v":1})", R"({"v":null})", R"({"w":1})"}));
  EXPECT_EQ(described, (JsonLookupColumn{"src", "Company", "/v", "number"}));
  EXPECT_EQ(describe_json_lookup_column(lookup(R"(JSON_LOOKUP({src}, "/v"))"), fields,
                                        rows_of({R"({"v":1})", R"({"v":"t"})"}))
                ->value_kind,
            "unknown");
  EXPECT_EQ(
      describe_json_lookup_column(lookup(R"(JSON_LOOKUP({src}, "/missing"))"), fields, rows_of({"{}"}))->value_kind,
      "unknown");

  const auto proposals = json_column_paths(source, rows_of({R"({"a":[1,2],"_korvell_display":"x"})"}));
  ASSERT_EQ(proposals.size(), 3u);
  EXPECT_EQ(proposals[0].path, "/a");
  EXPECT_EQ(proposals[0].value_kind, "json");
  EXPECT_EQ(proposals[1].path, "/a/0");
  EXPECT_EQ(proposals[2].value_kind, "number");
  EXPECT_EQ(proposals[1].label, "Company \u2192 /a/0");
  EXPECT_EQ(proposals[1].expression, R"(JSON_LOOKUP({src}, "/a/0"))");
}

TEST(JsonSources, TruncateWithEllipsis) {
  EXPECT_EQ(truncate_with_ellipsis("abc", 3), "abc");
  EXPECT_EQ(truncate_with_ellipsis("abcd", 3), "abc\u2026");
  EXPECT_EQ(truncate_with_ellipsis("äöüß", 2), "äö\u2026");
}

TEST(JsonTreeValues, NodesCopyBack) {
  const auto nodes = json_paths_capped(json(R"({"price":1.50,"n":"12abc","ok":true,"s":"hi","list":[]})"), 500).first;
  JsonTreeNode object{"", "root", "", nodes, std::nullopt, JsonNodeKind::Object};
  // "12abc" as a number node stays a string.
  object.children[1].kind = JsonNodeKind::Number;
  const auto value = json_node_value(object);
  EXPECT_EQ(platform::json::write(value), R"({"price":1.50,"n":"12abc","ok":true,"s":"hi","list":[]})");
  EXPECT_EQ(json_node_text(object),
            "{\n  \"price\": 1.50,\n  \"n\": \"12abc\",\n  \"ok\": true,\n  \"s\": \"hi\",\n  \"list\": []\n}");
  EXPECT_EQ(json_node_text(object.children[3]), "hi");

  JsonTreeNode upper{"", "b", "TRUE", {}, std::nullopt, JsonNodeKind::Boolean};
  EXPECT_EQ(json_node_value(upper), Value(false));
  JsonTreeNode empty_replacement{"", "s", "shown", {}, std::string(), JsonNodeKind::String};
  EXPECT_EQ(json_node_value(empty_replacement), Value("shown"));
  JsonTreeNode spaced{"", "n", " 7 ", {}, std::nullopt, JsonNodeKind::Number};
  EXPECT_EQ(platform::json::write(json_node_value(spaced)), "7");

  const auto node = [](std::string name) {
    return JsonTreeNode{"", std::move(name), "1", {}, std::nullopt, JsonNodeKind::Number};
  };
  EXPECT_EQ(json_nodes_text({}), "{}");
  EXPECT_EQ(json_nodes_text(std::vector{node("0"), node("1")}), "[\n  1,\n  1\n]");
  EXPECT_EQ(json_nodes_text(std::vector{node("1"), node("0")}), "{\n  \"1\": 1,\n  \"0\": 1\n}");
  EXPECT_EQ(json_nodes_text(std::vector{node("00")}), "{\n  \"00\": 1\n}");
  EXPECT_EQ(json_nodes_text(std::vector{node("a"), node("a")}), "{\n  \"a\": 1\n}");
}

TEST(JsonPathMatching, CandidatesAndOrder) {
  const std::vector<JsonShapeEntry> entries = {
      {"/person/first_name", "Ann", "text", 1},
      {"/contact/given_name", "Ann", "text", 1},
      {"/name", "Ann Lee", "text", 1},
      {"/experiences/*/name", "Acme", "text", 1},
      {"/company/name", "Acme", "text", 1},
      {"/*", std::nullopt, "object", 1},
      {"/first_name", std::nullopt, "object", 1},
  };
  const auto first = path_match_target("First Name");
  EXPECT_EQ(first.name, "firstname");
  EXPECT_EQ(first.kind, 0);
  auto candidates = match_json_path_candidates(entries, first);
  ASSERT_EQ(candidates.size(), 3u);
  EXPECT_EQ(candidates[0], (JsonPathCandidate{2, false, 2, 0, "/person/first_name"}));
  EXPECT_EQ(candidates[1].score, 3u);  // givenname is the third alias
  sort_path_candidates(candidates);
  EXPECT_EQ(candidates[0].path, "/first_name");  // one segment wins, container or not
  EXPECT_TRUE(candidates[0].container);

  const auto full = path_match_target("Full name");
  EXPECT_EQ(semantic_key_score(full, "firstname"), 33u);
  EXPECT_EQ(semantic_key_score(full, "name"), 2u);
  EXPECT_FALSE(semantic_key_score(full, "city"));

  const auto name = path_match_target("Name");
  auto by_name = match_json_path_candidates(entries, name);
  sort_path_candidates(by_name);
  std::vector<std::string> order;
  for (const auto& c : by_name) order.push_back(c.path);
  // One segment first (a related first-name object too), then the first
  // experience, then other nested paths.
  EXPECT_EQ(order, (std::vector<std::string>{"/name", "/first_name", "/experiences/0/name", "/company/name",
                                             "/person/first_name", "/contact/given_name"}));

  // With no wanted kind only exact names match.
  const PathMatchTarget plain{"givenname", kNoSemanticKind};
  const auto exact = match_json_path_candidates(entries, plain);
  ASSERT_EQ(exact.size(), 1u);
  EXPECT_EQ(exact[0].path, "/contact/given_name");
  // The pair key: company + name.
  const PathMatchTarget company{"companyname", 5};
  EXPECT_EQ(match_json_path_candidates(std::vector<JsonShapeEntry>{{"/company/name", {}, "text", 1}}, company)[0].score,
            0u);
}

TEST(JsonPathMatching, Suggestions) {
  const std::vector<JsonShapeEntry> entries = {
      {"/experiences/*/company_name", "Acme", "text", 1},
      {"/contact", std::nullopt, "object", 1},
      {"/emails/*/address", std::nullopt, "text", 1},
      {"/misc", "ann@acme.test", "text", 1},
  };
  const auto suggestions = suggest_json_path_columns(entries);
  ASSERT_EQ(suggestions.size(), 3u);
  EXPECT_EQ(suggestions[0].path, "/experiences/0/company_name");
  EXPECT_EQ(suggestions[0].label, "experiences company_name");
  EXPECT_EQ(suggestions[1].label, "emails address");
  EXPECT_EQ(
      suggestions[1].kind,
      static_cast<std::uint8_t>(
          model::match_field_semantic("emails address").value_or(static_cast<model::FieldSemantic>(kNoSemanticKind))));
  EXPECT_EQ(suggestions[2].kind, 3);  // the example looks like an e-mail, whatever the label says
}

}  // namespace
}  // namespace korvell::connector_kit
