#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "formula/compute/run_order.hpp"
#include "model/enrichment_config.hpp"

namespace korvell::formula {
namespace {

model::FieldDef stored(std::string id) { return {id, id, id, model::FieldType::Text{}}; }

model::FieldDef formula(std::string id, std::string expression) {
  model::FieldType::Formula f;
  f.definition.expression = std::move(expression);
  return {id, id, id, model::FieldType(std::move(f))};
}

// Enrichment columns of the fixtures are the ids present in the map.
EnrichmentReadsFn reads_of(std::map<std::string, EnrichmentReads> table) {
  return [table = std::move(table)](const model::FieldDef& field) -> std::optional<EnrichmentReads> {
    auto it = table.find(field.id);
    if (it == table.end()) return std::nullopt;
    return it->second;
  };
}

std::string order(std::span<const model::FieldDef> fields, std::vector<std::string> ids,
                  const EnrichmentReadsFn& reads) {
  auto nodes = order_dependencies(fields, ids, reads);
  if (!nodes) return nodes.error().message();
  std::string out;
  for (const auto& n : *nodes) {
    if (!out.empty()) out += " ";
    out += n.field_id;
    if (!n.depends_on.empty()) {
      out += "<";
      for (std::size_t i = 0; i < n.depends_on.size(); ++i) out += (i ? "," : "") + n.depends_on[i];
      out += ">";
    }
  }
  return out;
}

TEST(RunOrderTest, OrdersByDependencyThenTablePosition) {
  // Positions: B 0, s 1, F 2, A 3, C 4, S 5.
  const std::vector<model::FieldDef> fields = {stored("B"), stored("s"), formula("F", "{B} & {s}"),
                                               stored("A"), stored("C"), stored("S")};
  struct Case {
    std::string name;
    std::map<std::string, EnrichmentReads> reads;
    std::vector<std::string> run;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"stored inputs only", {{"A", {{"s"}, {}, {}, {}}}}, {"A"}, "A"},
      {"A reads B", {{"A", {{"B"}, {}, {}, {}}}, {"B", {{"s"}, {}, {}, {}}}}, {"A", "B"}, "B A<B>"},
      {"independent, by position", {{"A", {{"s"}, {}, {}, {}}}, {"B", {{"s"}, {}, {}, {}}}}, {"A", "B", "A"}, "B A"},
      {"through a formula", {{"A", {{"F"}, {}, {}, {}}}, {"B", {}}}, {"A", "B"}, "B A<B>"},
      {"through a run condition", {{"A", {{}, {}, {}, std::string("ISBLANK({B})")}}, {"B", {}}}, {"A", "B"}, "B A<B>"},
      {"through a request binding", {{"A", {{}, {}, {"B"}, {}}}, {"B", {}}}, {"A", "B"}, "B A<B>"},
      {"mutual", {{"A", {{"B"}, {}, {}, {}}}, {"B", {{"A"}, {}, {}, {}}}}, {"A", "B"}, "invalid run dependency cycle"},
      {"reads itself", {{"A", {{"A", "s"}, {}, {}, {}}}}, {"A"}, "A"},
      {"input outside the run", {{"A", {{"C"}, {}, {}, {}}}, {"C", {}}}, {"A"}, "A"},
      {"unknown ids last", {{"A", {}}}, {"zz", "A", "yy"}, "A yy zz"},
      {"empty run", {}, {}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(order(fields, c.run, reads_of(c.reads)), c.expected) << c.name;
}

TEST(RunOrderTest, InputsUpstreamAndRequiredSources) {
  const std::vector<model::FieldDef> fields = {stored("s1"), stored("s2"), formula("F", "{s2} & {E1}"),
                                               stored("E1"), stored("E2"), stored("E3")};
  const auto reads = reads_of({
      {"E1", {{"s1"}, {"s1"}, {}, {}}},
      {"E2", {{"F", "s1"}, {"F"}, {}, {}}},
      {"E3", {{"E2", "s2"}, {}, {}, std::string("{E3} == \"\"")}},
  });
  EXPECT_EQ(enrichment_field_inputs(fields, "E2", reads), (std::vector<std::string>{"E1", "F", "s1", "s2"}));
  EXPECT_EQ(enrichment_field_inputs(fields, "E3", reads), (std::vector<std::string>{"E2", "s2"}));
  EXPECT_TRUE(enrichment_field_inputs(fields, "s1", reads).empty());
  EXPECT_TRUE(enrichment_field_inputs(fields, "nope", reads).empty());

  EXPECT_EQ(upstream_enrichment_fields(fields, "E3", reads), (std::vector<std::string>{"E1", "E2", "E3"}));
  EXPECT_EQ(upstream_enrichment_fields(fields, "E1", reads), (std::vector<std::string>{"E1"}));
  EXPECT_EQ(upstream_enrichment_fields(fields, "s1", reads), (std::vector<std::string>{"s1"}));

  const FormulaPlan plan = compile_table_formulas(fields);
  EXPECT_EQ(required_input_source_fields(*model::find_field(fields, "E2"), plan, reads),
            (std::vector<std::string>{"E1", "s2"}));
  EXPECT_EQ(required_input_source_fields(*model::find_field(fields, "E1"), plan, reads),
            (std::vector<std::string>{"s1"}));
  EXPECT_TRUE(required_input_source_fields(*model::find_field(fields, "E3"), plan, reads).empty());
}

}  // namespace
}  // namespace korvell::formula

namespace korvell::formula {
namespace {

model::FieldDef enrichment(std::string id, model::EnrichmentConfig config) {
  return {id, id, id,
          model::FieldType(model::FieldType::Enrichment{model::Indirect<model::EnrichmentConfig>(std::move(config))})};
}

TEST(RunOrderTest, ReadsStoredEnrichmentConfigurations) {
  model::EnrichmentConfig person;
  person.provider_id = "people";
  person.method_id = "find";
  person.input_map["name"] = {model::InputBinding::Template{"{first!} {last}"}};
  person.input_map["site"] = {model::InputBinding::JsonPath{"doc", "/url"}};
  person.run_condition = model::RecordPredicate{"ISBLANK({company})", {}, {}};

  model::EnrichmentConfig company;
  company.provider_id = "companies";
  company.method_id = "lookup";
  company.input_map["domain"] = {model::InputBinding::Field{"person"}};

  const std::vector<model::FieldDef> fields = {stored("first"),
                                               stored("last"),
                                               stored("doc"),
                                               stored("company"),
                                               enrichment("person", person),
                                               enrichment("enriched", company)};
  EXPECT_EQ(enrichment_field_inputs(fields, "person"), (std::vector<std::string>{"company", "doc", "first", "last"}));
  EXPECT_EQ(upstream_enrichment_fields(fields, "enriched"), (std::vector<std::string>{"enriched", "person"}));
  auto ordered = order_dependencies(fields, std::vector<std::string>{"enriched", "person"});
  ASSERT_TRUE(ordered.has_value());
  EXPECT_EQ(ordered->at(0).field_id, "person");
  EXPECT_EQ(ordered->at(1).depends_on, std::vector<std::string>{"person"});
  const FormulaPlan plan = compile_table_formulas(fields);
  EXPECT_EQ(required_input_source_fields(fields[4], plan), (std::vector<std::string>{"first", "doc"}));
}

}  // namespace
}  // namespace korvell::formula
