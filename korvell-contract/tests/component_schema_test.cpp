#include "contract/interface_schema/component_schema.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "contract/interface_schema/agent_block_schema.hpp"
#include "contract/interface_schema/component_refs.hpp"
#include "platform/json/read.hpp"
#include "platform/json/write.hpp"

namespace korvell::contract {
namespace {

namespace json = platform::json;

const std::vector<std::string> kComponentNames = {
    "AggregateGroup",
    "AggregateMetric",
    "AggregateExpression",
    "AggregateOrder",
    "AggregateSeries",
    "AggregateSource",
    "AggregateSpec",
    "BlockDisplay",
    "BlockLayout",
    "BlockSeries",
    "FilterCondition",
    "FilterGroup",
    "FilterSpec",
    "FilterValue",
    "Interface",
    "InterfaceBlock",
    "InterfaceBlockMove",
    "InterfaceBlockWrite",
    "InterfaceCreate",
    "InterfaceFilterBinding",
    "InterfaceKnownBlock",
    "InterfaceMutation",
    "InterfacePage",
    "InterfaceResponse",
    "InterfaceUpdate",
    "SortKey",
    "SortSpec",
    "StoredAggregateSeries",
    "StoredAggregateSpec",
    "StoredInterface",
    "TableBlockSource",
    "ValueFormat",
};

std::vector<std::string> member_names(const json::Value& value) {
  std::vector<std::string> names;
  if (const auto* object = value.if_object()) {
    for (const auto& [name, member] : *object) names.push_back(name);
  }
  return names;
}

json::Value parse_or_die(std::string_view text) {
  auto parsed = json::parse(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  return parsed ? *parsed : json::Value();
}

// Calls visit on every object anywhere in value, depth first.
void for_each_object(const json::Value& value, const std::function<void(const json::Object&)>& visit) {
  if (const auto* array = value.if_array()) {
    for (const auto& item : *array) for_each_object(item, visit);
  } else if (const auto* object = value.if_object()) {
    visit(*object);
    for (const auto& [name, member] : *object) for_each_object(member, visit);
  }
}

// Follows a path of member names and array indexes written as digits.
const json::Value* at(const json::Value& root, std::initializer_list<std::string_view> path) {
  const json::Value* current = &root;
  for (std::string_view step : path) {
    if (current->is_array()) {
      const std::size_t index = std::stoul(std::string(step));
      if (index >= current->as_array().size()) return nullptr;
      current = &current->as_array()[index];
    } else {
      current = current->get(step);
    }
    if (current == nullptr) return nullptr;
  }
  return current;
}

TEST(ComponentSchemaMap, HoldsExactlyTheThirtyTwoComponents) {
  const json::Object map = build_component_schemas();
  std::set<std::string> names;
  for (const auto& [name, schema] : map) names.insert(name);
  EXPECT_EQ(names, std::set<std::string>(kComponentNames.begin(), kComponentNames.end()));
  EXPECT_EQ(map.size(), 32u);
}

TEST(ComponentSchemaMap, EveryReferenceNamesAComponent) {
  const json::Object map = build_component_schemas();
  for (const auto& [name, schema] : map) {
    for_each_object(schema, [&](const json::Object& object) {
      const json::Value* ref = object.find("$ref");
      if (ref == nullptr) return;
      ASSERT_TRUE(ref->is_string()) << name;
      const std::string& text = ref->as_string();
      ASSERT_TRUE(text.starts_with(kComponentRefPrefix)) << name << ": " << text;
      EXPECT_TRUE(map.contains(text.substr(kComponentRefPrefix.size()))) << name << ": " << text;
      EXPECT_EQ(object.size(), 1u) << "a reference stands alone in " << name;
    });
  }
}

TEST(ComponentSchemaMap, ObjectSchemasAreClosedExceptUnsupportedBlocks) {
  const json::Object map = build_component_schemas();
  int open_schemas = 0;
  for (const auto& [name, schema] : map) {
    for_each_object(schema, [&](const json::Object& object) {
      if (!object.contains("properties")) return;
      const json::Value* additional = object.find("additionalProperties");
      ASSERT_NE(additional, nullptr) << name;
      ASSERT_TRUE(additional->is_bool()) << name;
      if (additional->as_bool()) {
        ++open_schemas;
        EXPECT_EQ(name, "InterfaceBlock");
      }
    });
  }
  EXPECT_EQ(open_schemas, 1);
}

TEST(ComponentSchemaMap, DeprecatedMembersCarryTheSunsetDate) {
  const json::Object map = build_component_schemas();
  int deprecated = 0;
  for (const auto& [name, schema] : map) {
    for_each_object(schema, [&](const json::Object& object) {
      if (!object.contains("deprecated")) return;
      ++deprecated;
      EXPECT_EQ(*object.find("deprecated"), json::Value(true)) << name;
      ASSERT_NE(object.find("x-sunset"), nullptr) << name;
      EXPECT_EQ(*object.find("x-sunset"), json::Value("2027-02-01")) << name;
      EXPECT_TRUE(object.find("description")->as_string().starts_with("Deprecated")) << name;
    });
  }
  // sectionId and usePageFilter in four and two block kinds, height and newRow.
  EXPECT_EQ(deprecated, 4 + 2 + 2);
}

TEST(ComponentSchemaMap, EachCallBuildsAFreshMap) {
  json::Object first = build_component_schemas();
  first.find("SortKey")->as_object().set("required", json::Array{});
  const json::Object second = build_component_schemas();
  EXPECT_EQ(json::write(*second.find("SortKey")->get("required")), R"(["fieldId","direction"])");
}

// Every served schema is standalone: its text holds no component reference,
// "$defs" is its last member, and "$defs" holds exactly the components that
// the schema and its definitions refer to.
TEST(ComponentSchema, EveryComponentIsServedWithExactlyItsReferencedDefinitions) {
  for (const std::string& name : kComponentNames) {
    SCOPED_TRACE(name);
    const json::Value schema = component_schema(name);
    ASSERT_TRUE(schema.is_object());
    const std::vector<std::string> members = member_names(schema);
    ASSERT_FALSE(members.empty());
    EXPECT_EQ(members.back(), "$defs");
    EXPECT_EQ(json::write(schema).find("#/components/schemas/"), std::string::npos);

    std::set<std::string> referenced;
    for_each_object(schema, [&](const json::Object& object) {
      const json::Value* ref = object.find("$ref");
      if (ref == nullptr) return;
      ASSERT_TRUE(ref->as_string().starts_with(kLocalRefPrefix)) << ref->as_string();
      referenced.insert(ref->as_string().substr(kLocalRefPrefix.size()));
    });
    const std::vector<std::string> defined = member_names(*schema.get("$defs"));
    EXPECT_EQ(std::set<std::string>(defined.begin(), defined.end()), referenced);
    EXPECT_EQ(std::set<std::string>(defined.begin(), defined.end()).size(), defined.size());

    // The definitions are the components themselves, references rewritten.
    const json::Object map = build_component_schemas();
    for (const auto& [def_name, def_schema] : schema.get("$defs")->as_object()) {
      json::Value expected = *map.find(def_name);
      rewrite_component_refs(expected);
      EXPECT_EQ(def_schema, expected) << def_name;
    }
  }
}

TEST(ComponentSchema, ServedTextIsValidJsonThatRoundTrips) {
  for (const std::string& name : kComponentNames) {
    const json::Value schema = component_schema(name);
    const std::string text = json::write(schema);
    auto reread = json::parse(text);
    ASSERT_TRUE(reread.has_value()) << name << ": " << reread.error().to_string();
    EXPECT_EQ(*reread, schema) << name;
    EXPECT_EQ(json::write(*reread), text) << name;
  }
}

TEST(ComponentSchema, DefinitionOrderFollowsDiscoveryByName) {
  struct Case {
    std::string name;
    std::vector<std::string> defs;
  };
  const std::vector<std::string> whole_document = {"InterfacePage",
                                                   "FilterSpec",
                                                   "FilterGroup",
                                                   "FilterCondition",
                                                   "FilterValue",
                                                   "InterfaceBlock",
                                                   "InterfaceKnownBlock",
                                                   "BlockDisplay",
                                                   "BlockLayout",
                                                   "BlockSeries",
                                                   "InterfaceFilterBinding",
                                                   "StoredAggregateSpec",
                                                   "AggregateGroup",
                                                   "AggregateMetric",
                                                   "AggregateExpression",
                                                   "AggregateOrder",
                                                   "AggregateSource",
                                                   "StoredAggregateSeries",
                                                   "TableBlockSource",
                                                   "SortSpec",
                                                   "SortKey",
                                                   "ValueFormat"};
  const std::vector<Case> cases = {
      {"StoredInterface", whole_document},
      {"InterfaceUpdate", whole_document},
      {"AggregateSpec",
       {"AggregateGroup", "AggregateMetric", "AggregateExpression", "AggregateOrder", "AggregateSeries",
        "AggregateSource", "FilterSpec", "FilterGroup", "FilterCondition", "FilterValue"}},
      {"InterfaceKnownBlock",
       {"BlockDisplay", "BlockLayout", "BlockSeries", "FilterSpec", "FilterGroup", "FilterCondition", "FilterValue",
        "InterfaceFilterBinding", "StoredAggregateSpec", "AggregateGroup", "AggregateMetric", "AggregateExpression",
        "AggregateOrder", "AggregateSource", "StoredAggregateSeries", "TableBlockSource", "SortSpec", "SortKey",
        "ValueFormat"}},
      {"FilterGroup", {"FilterCondition", "FilterGroup", "FilterValue"}},
      {"AggregateExpression", {"AggregateExpression"}},
      {"InterfaceBlockMove", {}},
      {"SortKey", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(member_names(*component_schema(c.name).get("$defs")), c.defs) << c.name;
  }
}

TEST(ComponentSchema, SelfReferenceIsRewrittenInRootAndDefinition) {
  const json::Value schema = component_schema("AggregateExpression");
  for (const json::Value* expression : {&schema, schema.get("$defs")->get("AggregateExpression")}) {
    EXPECT_EQ(*at(*expression, {"oneOf", "2", "properties", "left", "$ref"}),
              json::Value("#/$defs/AggregateExpression"));
    EXPECT_EQ(*at(*expression, {"oneOf", "2", "properties", "right", "$ref"}),
              json::Value("#/$defs/AggregateExpression"));
  }
}

TEST(ComponentSchema, SmallComponentIsServedWordForWord) {
  EXPECT_EQ(json::write(component_schema("InterfaceBlockMove")),
            R"({"type":"object","additionalProperties":false,"properties":{"position":{"type":"integer"}},)"
            R"("required":["position"],"$defs":{}})");
  EXPECT_EQ(json::write(component_schema("SortKey")),
            R"({"type":"object","additionalProperties":false,"properties":{)"
            R"("fieldId":{"type":"string","minLength":1,"maxLength":64},"direction":{"enum":["asc","desc"]},)"
            R"("jsonPath":{"type":"string","minLength":1,"maxLength":256}},"required":["fieldId","direction"],)"
            R"("$defs":{}})");
}

TEST(ComponentSchema, UnknownNamesAcceptNothing) {
  for (std::string_view name : {"interface", "", "Interface ", "Interfaces", "#/components/schemas/Interface"}) {
    EXPECT_EQ(json::write(component_schema(name)), R"({"not":{}})") << "[" << name << "]";
  }
}

TEST(ComponentSchema, CallsAreIndependent) {
  json::Value first = component_schema("StoredInterface");
  const json::Value pristine = component_schema("StoredInterface");
  first.as_object().set("type", "array");
  first.as_object().find("$defs")->as_object().erase("InterfacePage");
  EXPECT_EQ(component_schema("StoredInterface"), pristine);
}

// Member order and exact texts that agents see; a sample of each kind of
// keyword list the components use.
TEST(ComponentSchema, MemberOrderAndTexts) {
  struct Case {
    std::string component;
    std::vector<std::string_view> path;
    std::vector<std::string> members;
  };
  const std::vector<Case> cases = {
      {"Interface", {}, {"additionalProperties", "properties", "required", "type", "$defs"}},
      {"Interface", {"properties"}, {"blockErrors", "id", "name", "pages", "tableId", "updatedAt"}},
      {"InterfacePage",
       {"properties"},
       {"id", "name", "pageType", "position", "sourceTableId", "sourceViewId", "filter", "blocks"}},
      {"StoredInterface", {"properties"}, {"id", "workspaceId", "tableId", "containerId", "name", "pages"}},
      {"InterfaceCreate", {}, {"additionalProperties", "description", "properties", "required", "type", "$defs"}},
      {"InterfaceBlock",
       {"oneOf", "1"},
       {"type", "additionalProperties", "properties", "required", "not", "description"}},
      {"InterfaceKnownBlock",
       {"oneOf", "0", "properties"},
       {"id", "title", "query", "position", "section_id", "sectionId", "layout", "display", "use_page_filter",
        "usePageFilter", "kind"}},
      {"InterfaceKnownBlock",
       {"oneOf", "0"},
       {"type", "additionalProperties", "properties", "required", "description"}},
      {"InterfaceKnownBlock",
       {"oneOf", "1", "properties"},
       {"id", "title", "position", "section_id", "sectionId", "layout", "use_page_filter", "usePageFilter", "kind",
        "source"}},
      {"InterfaceKnownBlock",
       {"oneOf", "2", "properties"},
       {"id", "title", "position", "section_id", "sectionId", "layout", "kind", "text"}},
      {"InterfaceKnownBlock",
       {"oneOf", "3", "properties"},
       {"id", "title", "position", "section_id", "sectionId", "layout", "kind", "bindings", "filter"}},
      {"InterfaceKnownBlock",
       {"oneOf", "4", "properties"},
       {"id", "title", "position", "layout", "kind", "description", "filter"}},
      {"InterfaceKnownBlock",
       {"oneOf", "4"},
       {"type", "additionalProperties", "properties", "required", "description"}},
      {"InterfaceKnownBlock", {"oneOf", "1"}, {"type", "additionalProperties", "properties", "required"}},
      {"InterfaceKnownBlock", {"oneOf", "0", "properties", "title"}, {"type", "maxLength", "minLength"}},
      {"TableBlockSource", {}, {"oneOf", "description", "$defs"}},
      {"BlockLayout", {"properties"}, {"column", "row", "width", "height", "new_row", "newRow"}},
      {"AggregateSpec", {"properties"}, {"filter", "groupBy", "limit", "metrics", "order", "series", "source"}},
      {"AggregateSpec", {"properties", "limit"}, {"default", "maximum", "minimum", "type"}},
      {"StoredAggregateSpec", {"properties", "limit"}, {"type", "minimum", "maximum"}},
      {"AggregateOrder", {"oneOf", "1"}, {"additionalProperties", "properties", "required", "type"}},
      {"StoredAggregateSeries", {}, {"additionalProperties", "properties", "required", "type", "description", "$defs"}},
      {"AggregateExpression", {}, {"description", "oneOf", "$defs"}},
      {"FilterSpec", {}, {"type", "additionalProperties", "properties", "required", "description", "$defs"}},
      {"FilterGroup", {"properties", "groups"}, {"type", "items", "description", "example"}},
      {"FilterGroup", {"properties", "groups", "example", "0"}, {"combinator", "items"}},
      {"FilterValue", {"oneOf", "6", "properties"}, {"kind"}},
      {"ValueFormat", {"oneOf", "2", "properties"}, {"style", "currency", "precision"}},
  };
  for (const Case& c : cases) {
    const json::Value schema = component_schema(c.component);
    const json::Value* node = &schema;
    for (std::string_view step : c.path) {
      ASSERT_NE(node, nullptr);
      node = node->is_array() ? &node->as_array()[std::stoul(std::string(step))] : node->get(step);
    }
    ASSERT_NE(node, nullptr) << c.component;
    EXPECT_EQ(member_names(*node), c.members) << c.component;
  }
}

TEST(ComponentSchema, ExactValues) {
  struct Case {
    std::string component;
    std::vector<std::string_view> path;
    std::string json_text;
  };
  const std::vector<Case> cases = {
      {"Interface", {"properties", "id", "pattern"}, R"("^[A-Za-z0-9_-]{1,64}$")"},
      {"Interface", {"properties", "tableId", "type"}, R"(["string","null"])"},
      {"Interface", {"required"}, R"(["id","tableId","name","pages","updatedAt","blockErrors"])"},
      {"InterfaceCreate", {"required"}, "[]"},
      {"InterfaceMutation",
       {"properties", "revision", "description"},
       R"("Opaque revision. Send it as If-Match or expectedRevision for changes.")"},
      {"InterfaceKnownBlock", {"oneOf", "0", "required"}, R"(["id","title","query","position"])"},
      {"InterfaceKnownBlock", {"oneOf", "3", "properties", "bindings", "minItems"}, "1"},
      {"InterfaceKnownBlock", {"oneOf", "2", "properties", "text", "maxLength"}, "16384"},
      {"InterfaceKnownBlock",
       {"oneOf", "4", "description"},
       R"("A titled band; its filter applies to every block whose section_id names it.")"},
      {"TableBlockSource",
       {"oneOf", "1", "properties", "fieldIds"},
       R"({"type":"array","items":{"type":"string","minLength":1,"maxLength":64},"maxItems":256,"uniqueItems":true,"minItems":1})"},
      {"BlockDisplay",
       {"properties", "colorStyle"},
       R"({"type":"string","enum":["korvell","greens","yellows","reds","blues"],"default":"korvell","description":"The palette: Korvell's multi-hue one, or one brand hue's tonal ramp."})"},
      {"AggregateGroup",
       {"properties", "timeBucket"},
       R"({"enum":["day","week","month","quarter","year",null],"type":["string","null"]})"},
      {"StoredAggregateSeries",
       {"description"},
       R"("Persisted local chart series budget. Network aggregate requests cap this at100.")"},
      {"FilterValue", {"oneOf", "7", "properties", "value", "pattern"}, R"("^\\d{4}-\\d{2}-\\d{2}$")"},
      {"FilterCondition", {"properties", "operator", "enum", "28"}, R"("found_by")"},
      {"AggregateMetric", {"oneOf", "1", "properties", "fieldId"}, R"({"type":"null"})"},
  };
  for (const Case& c : cases) {
    const json::Value schema = component_schema(c.component);
    const json::Value* node = &schema;
    for (std::string_view step : c.path) {
      ASSERT_NE(node, nullptr) << c.component;
      node = node->is_array() ? &node->as_array()[std::stoul(std::string(step))] : node->get(step);
    }
    ASSERT_NE(node, nullptr) << c.component;
    EXPECT_EQ(json::write(*node), c.json_text) << c.component;
  }
  EXPECT_EQ(component_schema("FilterCondition").get("properties")->get("operator")->get("enum")->as_array().size(),
            29u);
}

TEST(ComponentSchema, NumberLiteralBoundsAreTheLargestFiniteDoubles) {
  const json::Value schema = component_schema("AggregateExpression");
  const json::Value* value = at(schema, {"oneOf", "0", "properties", "value"});
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->get("maximum")->as_number().as_f64(), std::numeric_limits<double>::max());
  EXPECT_EQ(value->get("minimum")->as_number().as_f64(), -std::numeric_limits<double>::max());
}

TEST(ComponentRefs, CollectAndRewriteCases) {
  struct Case {
    std::string input;
    std::set<std::string> names;
    std::string rewritten;
  };
  const std::vector<Case> cases = {
      {R"({"$ref":"#/components/schemas/"})", {""}, R"({"$ref":"#/$defs/"})"},
      {R"({"items":[[{"$ref":"#/components/schemas/B"}]],"allOf":[{"$ref":"#/components/schemas/A"}]})",
       {"A", "B"},
       R"({"items":[[{"$ref":"#/$defs/B"}]],"allOf":[{"$ref":"#/$defs/A"}]})"},
      {R"({"$ref":1,"x":{"$ref":"#/$defs/A"},"y":{"$ref":"https://example.com/s"}})",
       {},
       R"({"$ref":1,"x":{"$ref":"#/$defs/A"},"y":{"$ref":"https://example.com/s"}})"},
      {R"({"$ref":"#/components/schemas/Z","not":{"$ref":"#/components/schemas/Z"},"a":{"$ref":"#/components/schemas/A"}})",
       {"A", "Z"},
       R"({"$ref":"#/$defs/Z","not":{"$ref":"#/$defs/Z"},"a":{"$ref":"#/$defs/A"}})"},
      {R"({"$ref":"#/components/schema"})", {}, R"({"$ref":"#/components/schema"})"},
      {R"(["#/components/schemas/A",{"ref":"#/components/schemas/A"}])",
       {},
       R"(["#/components/schemas/A",{"ref":"#/components/schemas/A"}])"},
  };
  for (const Case& c : cases) {
    json::Value value = parse_or_die(c.input);
    ComponentNameSet names;
    collect_component_refs(value, names);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), c.names) << c.input;
    rewrite_component_refs(value);
    EXPECT_EQ(json::write(value), c.rewritten) << c.input;
  }
}

TEST(ComponentRefs, NameSetIsInByteOrder) {
  ComponentNameSet names{"b"};
  collect_component_refs(parse_or_die(R"([{"$ref":"#/components/schemas/a"},{"$ref":"#/components/schemas/B"},)"
                                      R"({"$ref":"#/components/schemas/a"},{"$ref":"#/components/schemas/\u00e9"}])"),
                         names);
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.end()),
            (std::vector<std::string>{"B", "a", "b", "\xC3\xA9"}));
}

TEST(AgentBlockSchema, ReplacesIdAndPositionWithPlacement) {
  const json::Value schema = agent_block_schema();
  const json::Value* alternatives = schema.get("oneOf");
  ASSERT_NE(alternatives, nullptr);
  ASSERT_EQ(alternatives->as_array().size(), 5u);
  const std::vector<std::vector<std::string>> expected_properties = {
      {"title", "query", "section_id", "sectionId", "layout", "display", "use_page_filter", "usePageFilter", "kind",
       "size", "after_block_id", "afterBlockId"},
      {"title", "section_id", "sectionId", "layout", "use_page_filter", "usePageFilter", "kind", "source", "size",
       "after_block_id", "afterBlockId"},
      {"title", "section_id", "sectionId", "layout", "kind", "text", "size", "after_block_id", "afterBlockId"},
      {"title", "section_id", "sectionId", "layout", "kind", "bindings", "filter", "size", "after_block_id",
       "afterBlockId"},
      {"title", "layout", "kind", "description", "filter", "size", "after_block_id", "afterBlockId"},
  };
  const std::vector<std::string> expected_required = {R"(["title","query"])", R"(["title","kind","source"])",
                                                      R"(["title","kind","text"])",
                                                      R"(["title","kind","bindings","filter"])", R"(["title","kind"])"};
  for (std::size_t i = 0; i < 5; ++i) {
    const json::Value& alternative = alternatives->as_array()[i];
    EXPECT_EQ(member_names(*alternative.get("properties")), expected_properties[i]) << i;
    EXPECT_EQ(json::write(*alternative.get("required")), expected_required[i]) << i;
    EXPECT_EQ(json::write(*alternative.get("properties")->get("layout")),
              R"({"type":"object","additionalProperties":false,"properties":{)"
              R"("x":{"type":"integer","minimum":1,"maximum":12},"w":{"type":"integer","minimum":1,"maximum":12}},)"
              R"("required":["x","w"]})");
    EXPECT_EQ(json::write(*alternative.get("properties")->get("size")),
              R"({"enum":["small","medium","large","full"]})");
    EXPECT_EQ(json::write(*alternative.get("properties")->get("afterBlockId")),
              R"({"type":"string","minLength":1,"maxLength":64,"deprecated":true,)"
              R"("description":"Deprecated: use after_block_id."})");
  }
  // The definitions travel unchanged.
  EXPECT_EQ(*schema.get("$defs"), *component_schema("InterfaceKnownBlock").get("$defs"));
}

}  // namespace
}  // namespace korvell::contract
