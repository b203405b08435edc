// What the served schemas accept and refuse, checked with a small validator,
// so that agents are held to the limits the descriptions promise.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contract/interface_schema/component_schema.hpp"
#include "platform/json/read.hpp"
#include "schema_check.hpp"

namespace korvell::contract {
namespace {

namespace json = platform::json;

struct Case {
  std::string component;
  std::string instance;
  bool accepted;
};

std::string repeat(char c, std::size_t n) { return std::string(n, c); }

std::string bindings(std::size_t n) {
  std::string out = "[";
  for (std::size_t i = 0; i < n; ++i) out += std::string(i ? "," : "") + R"({"blockId":"b","tableId":"t"})";
  return out + "]";
}

std::string conditions(std::size_t n) {
  std::string out = "[";
  for (std::size_t i = 0; i < n; ++i) {
    out += std::string(i ? "," : "") + R"({"fieldId":"f","operator":"is_empty","value":{"kind":"none"}})";
  }
  return out + "]";
}

std::string list_of(std::string_view item, std::size_t n) {
  std::string out = "[";
  for (std::size_t i = 0; i < n; ++i) out += std::string(i ? "," : "") + std::string(item);
  return out + "]";
}

void expect_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    auto instance = json::parse(c.instance);
    ASSERT_TRUE(instance.has_value()) << c.instance;
    EXPECT_EQ(testing::schema_accepts(component_schema(c.component), *instance), c.accepted)
        << c.component << " " << c.instance.substr(0, 200);
  }
}

const std::string kQuery =
    R"({"source":{"kind":"table","tableId":"t1"},"metrics":[{"operation":"count","label":"Rows"}],"limit":10})";
const std::string kFilter = R"({"root":{"combinator":"and","items":[]}})";

TEST(SchemaAcceptance, Blocks) {
  const std::vector<Case> cases = {
      {"InterfaceKnownBlock", R"({"id":"b","title":"T","position":0,"query":)" + kQuery + "}", true},
      {"InterfaceKnownBlock", R"({"id":"b","title":"T","position":0,"kind":"chart","query":)" + kQuery + "}", true},
      {"InterfaceKnownBlock", R"({"id":"b","title":"T","position":0,"source":{"tableId":"t"}})", false},
      {"InterfaceKnownBlock", R"({"id":"b","title":"T","position":0,"kind":"table","source":{"tableId":"t"}})", true},
      {"InterfaceKnownBlock", R"({"id":"b","title":"T","position":0,"kind":"text","text":"x"})", true},
      {"InterfaceKnownBlock", R"({"id":"b","title":"T","position":0,"kind":"text","text":"x","use_page_filter":true})",
       false},
      {"InterfaceBlock", R"({"id":"b","title":"T","position":0,"kind":"text","text":"x","use_page_filter":true})",
       true},
      {"InterfaceBlockWrite",
       R"({"block":{"id":"b","title":"T","position":0,"kind":"text","text":"x","use_page_filter":true}})", false},
      {"InterfaceKnownBlock", R"({"id":"b","title":"T","position":0,"kind":"chart"})", false},
      {"InterfaceBlock", R"({"id":"b","title":"T","position":0,"kind":"chart"})", true},
      {"InterfaceBlock", R"({"id":"b","title":"T","kind":"map"})", false},
      {"InterfaceKnownBlock",
       R"({"id":"b","title":"T","position":0,"kind":"text","text":")" + repeat('x', 16385) + "\"}", false},
      {"InterfaceKnownBlock", R"({"id":"b","title":"","position":0,"kind":"text","text":""})", false},
      {"InterfaceKnownBlock",
       R"({"id":"b","title":"T","position":0,"kind":"filter_control","bindings":[],"filter":)" + kFilter + "}", false},
      {"InterfaceKnownBlock",
       R"({"id":"b","title":"T","position":0,"kind":"filter_control","bindings":)" + bindings(24) + R"(,"filter":)" +
           kFilter + "}",
       true},
      {"InterfaceKnownBlock",
       R"({"id":"b","title":"T","position":0,"kind":"filter_control","bindings":)" + bindings(25) + R"(,"filter":)" +
           kFilter + "}",
       false},
      {"InterfaceKnownBlock", R"({"id":"s","title":"T","position":0,"kind":"section","section_id":"s2"})", false},
      {"InterfaceKnownBlock",
       R"({"id":"s","title":"T","position":0,"kind":"section","description":")" + repeat('d', 281) + "\"}", false},
      {"InterfaceKnownBlock",
       R"({"id":"s","title":"T","position":0,"kind":"section","description":")" + repeat('d', 280) + "\"}", true},
  };
  expect_cases(cases);
}

TEST(SchemaAcceptance, SourcesLayoutsAndFormats) {
  const std::vector<Case> cases = {
      {"TableBlockSource", R"({"tableId":"t","sourceViewId":"v","filter":)" + kFilter + "}", false},
      {"TableBlockSource", R"({"tableId":"t","sourceViewId":"v","fieldIds":[]})", false},
      {"TableBlockSource", R"({"tableId":"t","sourceViewId":"v","fieldIds":["f"]})", true},
      {"TableBlockSource", R"({"tableId":"t","fieldIds":[]})", true},
      {"TableBlockSource", R"({"tableId":"t","fieldIds":["f","f"]})", false},
      {"TableBlockSource", R"({"tableId":"t","sourceViewId":"v","fieldIds":["f","f"]})", false},
      {"TableBlockSource", R"({"tableId":"t","pageSize":200})", true},
      {"TableBlockSource", R"({"tableId":"t","pageSize":0})", false},
      {"TableBlockSource", R"({"tableId":"t","pageSize":201})", false},
      {"TableBlockSource", R"({"tableId":"t","fieldIds":)" + list_of("\"f\"", 1) + "}", true},
      {"BlockLayout", R"({"column":12,"row":1,"width":12})", true},
      {"BlockLayout", R"({"column":0,"row":1,"width":1})", false},
      {"BlockLayout", R"({"column":13,"row":1,"width":1})", false},
      {"BlockLayout", R"({"column":1,"row":0,"width":1})", false},
      {"BlockLayout", R"({"column":1,"row":1,"width":13})", false},
      {"BlockLayout", R"({"column":1,"row":1,"width":1,"height":9})", false},
      {"BlockLayout", R"({"column":1,"row":1,"width":1,"height":8,"newRow":true})", true},
      {"ValueFormat", R"({"style":"currency"})", false},
      {"ValueFormat", R"({"style":"currency","currency":"usd"})", false},
      {"ValueFormat", R"({"style":"currency","currency":"USD","precision":20})", true},
      {"ValueFormat", R"({"style":"number","precision":21})", false},
      {"ValueFormat", R"({"style":"duration_ms","precision":2})", false},
      {"ValueFormat", R"({"style":"percent","precision":null})", true},
      {"BlockDisplay",
       R"({"chartKind":"bar","series":)" + list_of(R"({"label":"s","format":{"style":"number"}})", 9) + "}", false},
      {"BlockDisplay", R"({"chartKind":"bar","series":[],"colorStyle":"purples"})", false},
      {"BlockDisplay", R"({"chartKind":"bar","series":[],"title":""})", true},
      {"BlockSeries", R"({"label":"s","format":{"style":"number"},"paletteSlot":5})", false},
  };
  expect_cases(cases);
}

TEST(SchemaAcceptance, AggregatesFiltersAndSorts) {
  const std::string source = R"("source":{"kind":"table","tableId":"t1"})";
  const std::string metric = R"({"operation":"count","label":"n"})";
  const std::vector<Case> cases = {
      {"AggregateSpec", "{" + source + R"(,"metrics":[)" + metric + "]}", true},
      {"StoredAggregateSpec", "{" + source + R"(,"metrics":[)" + metric + "]}", false},
      {"AggregateSpec", "{" + source + R"(,"metrics":[)" + metric + R"(],"limit":101})", false},
      {"StoredAggregateSpec", "{" + source + R"(,"metrics":[)" + metric + R"(],"limit":101})", true},
      {"StoredAggregateSpec", "{" + source + R"(,"metrics":[)" + metric + R"(],"limit":1001})", false},
      {"AggregateSpec", "{" + source + R"(,"metrics":[]})", false},
      {"AggregateSpec", "{" + source + R"(,"metrics":)" + list_of(metric, 9) + "}", false},
      {"AggregateSpec", "{" + source + R"(,"metrics":)" + list_of(metric, 8) + "}", true},
      {"AggregateMetric", R"({"operation":"calculated","label":"x"})", false},
      {"AggregateMetric",
       R"({"operation":"calculated","label":"x","fieldId":"f","expression":{"kind":"number","value":1}})", false},
      {"AggregateMetric", R"({"operation":"calculated","label":"x","expression":{"kind":"number","value":1}})", true},
      {"AggregateMetric", R"({"operation":"sum","label":"x","fieldId":"f","expression":null})", true},
      {"AggregateMetric", R"({"operation":"sum","label":"x","expression":{"kind":"number","value":1}})", false},
      {"AggregateMetric", R"({"operation":"sum","label":"x","fieldId":"bad id"})", false},
      {"AggregateOrder", R"({"by":"metric","direction":"desc"})", false},
      {"AggregateOrder", R"({"by":"group","direction":"asc","metricIndex":0})", false},
      {"AggregateOrder", R"({"by":"metric","direction":"asc","metricIndex":8})", false},
      {"AggregateOrder", R"({"by":"metric","direction":"asc","metricIndex":7})", true},
      {"AggregateGroup", R"({"fieldId":"f","timeBucket":null})", true},
      {"AggregateGroup", R"({"fieldId":"f","timeBucket":"quarter"})", true},
      {"AggregateGroup", R"({"fieldId":"f","timeBucket":"hour"})", false},
      {"AggregateExpression",
       R"({"kind":"binary","operator":"add","left":{"kind":"aggregate","operation":"sum","fieldId":"f"},"right":{"kind":"number","value":2.5}})",
       true},
      {"AggregateExpression", R"({"kind":"aggregate","operation":"calculated"})", false},
      {"FilterGroup", R"({"combinator":"and","items":)" + conditions(21) + "}", false},
      {"FilterGroup", R"({"combinator":"and","items":)" + conditions(20) + "}", true},
      {"FilterGroup", R"({"combinator":"and"})", false},
      {"FilterGroup", R"({"combinator":"and","items":[]})", true},
      {"FilterValue", R"({"kind":"text","value":")" + repeat('x', 1024) + "\"}", true},
      {"FilterValue", R"({"kind":"text","value":")" + repeat('x', 1025) + "\"}", false},
      {"FilterValue", R"({"kind":"date","value":"2026-13-45"})", true},
      {"FilterValue", R"({"kind":"date","value":"2026-1-5"})", false},
      {"FilterValue", R"({"kind":"date_range","start":"2026-01-01","end":"2026-02-30"})", true},
      {"FilterValue", R"({"kind":"none","value":1})", false},
      {"FilterValue", R"({"kind":"none"})", true},
      {"FilterValue", R"({"kind":"number_list","values":[]})", false},
      {"FilterValue", R"({"kind":"text_list","values":[]})", true},
      {"FilterCondition", R"({"fieldId":"f","operator":"found_by","value":{"kind":"none"},"jsonPath":null})", true},
      {"FilterCondition", R"({"fieldId":"f","operator":"near","value":{"kind":"none"}})", false},
      {"SortSpec", R"({"keys":)" + list_of(R"({"fieldId":"f","direction":"asc"})", 4) + "}", false},
      {"SortSpec", R"({"keys":)" + list_of(R"({"fieldId":"f","direction":"asc"})", 3) + "}", true},
      {"SortKey", R"({"fieldId":"f","direction":"asc","jsonPath":""})", false},
      {"SortKey", R"({"fieldId":"f","direction":"asc","jsonPath":null})", false},
  };
  expect_cases(cases);
}

TEST(SchemaAcceptance, Documents) {
  const std::string page = R"({"id":"p","name":"Main","pageType":"dashboard","position":0,"blocks":[]})";
  const std::vector<Case> cases = {
      {"StoredInterface", R"({"id":"i","workspaceId":"w","name":"N","pages":[)" + page + "]}", true},
      {"StoredInterface", R"({"id":"i","name":"N","pages":[]})", false},
      {"StoredInterface", R"({"id":"i","workspaceId":"w","name":"N","pages":)" + list_of(page, 9) + "}", false},
      {"InterfaceUpdate", "{}", true},
      {"InterfaceUpdate", R"({"name":""})", false},
      {"InterfaceUpdate", R"({"name":"N","updatedAt":"x"})", false},
      {"InterfaceCreate", R"({"tableId":"bad id"})", false},
      {"InterfaceBlockMove", R"({"position":-1})", true},
      {"InterfaceBlockMove", R"({"position":1.5})", false},
  };
  expect_cases(cases);
}

}  // namespace
}  // namespace korvell::contract
