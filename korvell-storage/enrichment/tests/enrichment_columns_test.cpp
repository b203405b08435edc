#include <gtest/gtest.h>

#include "platform/json/read.hpp"
#include "storage/enrichment/columns/config_checks.hpp"
#include "storage/enrichment/columns/enrichment_columns.hpp"
#include "storage/enrichment/columns/enrichment_output_columns.hpp"
#include "storage/enrichment/columns/input_auto_mapping.hpp"
#include "storage/enrichment/table_methods/method_catalog.hpp"
#include "table_methods_test_rows.hpp"

namespace korvell::storage {
namespace {

using model::FieldType;
using model::InputBinding;
using testing::count_rows;

InputBinding text_input(const std::string& text) { return InputBinding{InputBinding::Field{text}}; }
InputBinding constant(const std::string& json) {
  return InputBinding{InputBinding::Value{*platform::json::parse(json)}};
}
InputBinding name_input(const std::string& id) { return InputBinding{InputBinding::Value{platform::json::Value(id)}}; }

model::EnrichmentConfig config_of(const std::string& provider, const std::string& method, model::InputMap inputs,
                                  const std::string& output_path = "/") {
  model::EnrichmentConfig config;
  config.provider_id = provider;
  config.method_id = method;
  config.output_path = output_path;
  config.input_map = std::move(inputs);
  return config;
}

class EnrichmentStore : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    register_catalog_methods({
        {"acme", "lookup", "Look up company", "", {"/"}, {"company_domain"}, {"country"}, {}},
        {"acme", "person", "Find person", "", {"/"}, {}, {}, {{"first_name", "last_name"}, {"linkedin_url"}}},
        {"openai", "extract", "Extract", "", {"/", "/json"}, {}, {"prompt", "schema", "web_search"}, {}},
    });
  }
  void SetUp() override {
    plan_ = testing::make_table(store_, "Companies",
                                {testing::field("f_domain", "Company Domain"), testing::field("f_first", "First Name"),
                                 testing::field("f_email", "Email"), testing::field("f_work", "Work Email"),
                                 testing::field("f_li", "LinkedIn")});
  }
  std::vector<FieldProfile> profile() { return profile_table(store_, plan_.id).value().fields; }
  WorkspaceStore store_ = testing::memory_store();
  NewTablePlan plan_;
};

TEST_F(EnrichmentStore, AutoMappingKeepsRebindsAndFillsInputs) {
  auto fields = profile();
  // Named fields stay as written; an id is compared exactly.
  auto kept = auto_map_inputs(
      config_of("x", "y", {{"a", text_input(" company domain ")}, {"b", text_input("f_domain")}}), fields);
  ASSERT_TRUE(kept);
  EXPECT_TRUE(kept->second.empty());
  EXPECT_EQ(kept->first.input_map.at("a"), text_input(" company domain "));

  // A text that only means a column is rebound and reported.
  auto rebound = auto_map_inputs(config_of("x", "y", {{"a", text_input("domain")}}), fields);
  ASSERT_TRUE(rebound) << rebound.error().message();
  ASSERT_EQ(rebound->second.size(), 1u);
  EXPECT_EQ(rebound->second[0].field_id, "f_domain");
  EXPECT_EQ(rebound->first.input_map.at("a"), text_input("f_domain"));

  // Equally close to two columns: refused with both labels.
  auto ambiguous = auto_map_inputs(config_of("x", "y", {{"a", text_input("mail")}}), fields);
  ASSERT_FALSE(ambiguous);
  ASSERT_TRUE(ambiguous.error().is<ModelError::UnresolvedName>());
  EXPECT_GE(ambiguous.error().get_if<ModelError::UnresolvedName>()->candidates.size(), 2u);

  // Absent required inputs are bound by meaning; constants count as bound.
  auto filled = auto_map_inputs(config_of("acme", "lookup", {{"country", constant(R"("CA")")}}), fields);
  ASSERT_TRUE(filled);
  ASSERT_EQ(filled->second.size(), 1u);
  EXPECT_EQ(filled->second[0].input, "company_domain");
  EXPECT_EQ(filled->first.input_map.at("country"), constant(R"("CA")"));

  // A group one of whose inputs cannot be matched is skipped for the next.
  auto group = auto_map_inputs(config_of("acme", "person", {}), fields);
  ASSERT_TRUE(group);
  ASSERT_EQ(group->second.size(), 1u);
  EXPECT_EQ(group->second[0].input, "linkedin_url");
  auto bound_group = auto_map_inputs(config_of("acme", "person", {{"linkedin_url", constant("1")}}), fields);
  ASSERT_TRUE(bound_group);
  EXPECT_TRUE(bound_group->second.empty());
}

TEST_F(EnrichmentStore, WebSearchRunsOnlyInCloudWorkspaces) {
  struct Case {
    std::string provider;
    InputBinding web_search;
    bool refused_locally;
  };
  std::vector<Case> cases = {
      {"openai", constant("true"), true},          {"openai", constant(R"("  FALSE ")"), false},
      {"openai", constant(R"("")"), false},        {"openai", constant("0"), true},
      {"anthropic", text_input("f_domain"), true}, {"OpenAI", constant("true"), false},
  };
  for (const auto& c : cases) {
    auto config = config_of(c.provider, "extract", {{"web_search", c.web_search}});
    auto r = check_web_search_cloud_only(store_, config);
    EXPECT_EQ(!r.has_value(), c.refused_locally) << c.provider;
    if (!r) {
      EXPECT_EQ(r.error(), ModelError(ModelError::InvalidValue{"web search cloud only"}));
    }
  }
  ASSERT_TRUE(
      run_sql(store_.connection(),
              "INSERT INTO sync_workspace_state (workspace_id, data_mode) VALUES ('elsewhere', 'cloud_primary')"));
  EXPECT_FALSE(*is_cloud_workspace(store_));
  ASSERT_TRUE(run_sql(store_.connection(), "UPDATE sync_workspace_state SET workspace_id = ?1", store_.workspace_id()));
  EXPECT_TRUE(*is_cloud_workspace(store_));
  EXPECT_TRUE(check_web_search_cloud_only(store_, config_of("openai", "extract", {{"web_search", constant("true")}})));
}

TEST_F(EnrichmentStore, AddsColumnWithNoteAndPlacement) {
  auto added =
      add_enrichment_column(store_, plan_.id, "first name", config_of("acme", "lookup", {}), std::nullopt, true);
  ASSERT_TRUE(added) << added.error().message();
  ASSERT_EQ(added->mapped_inputs.size(), 1u);
  EXPECT_EQ(testing::text_of(store_,
                             "SELECT label || ' ' || position FROM local_fields WHERE id = '" + added->field_id + "'"),
            std::optional<std::string>("first name 2 6"));
  EXPECT_EQ(testing::text_of(store_, "SELECT message || ' ' || (summary_json ->> '$.note') FROM commits WHERE id = '" +
                                         added->commit_id + "'"),
            std::optional<std::string>("Add enrichment column first name|enrichment"));
  auto placed = add_enrichment_column(store_, plan_.id, "Before domain", config_of("acme", "lookup", {}),
                                      ColumnPlacement{"f_domain", false}, false);
  ASSERT_TRUE(placed);
  EXPECT_EQ(count_rows(store_, "SELECT position FROM local_fields WHERE id = '" + placed->field_id + "'"), 1);
  EXPECT_TRUE(placed->mapped_inputs.empty());

  struct Case {
    std::string table, label;
    std::optional<ColumnPlacement> placement;
    ModelError error;
  };
  std::vector<Case> cases = {
      {std::string(129, 't'), "L", std::nullopt, ModelError::InvalidValue{"table"}},
      {"table-x", "L", std::nullopt, ModelError::InvalidValue{"table"}},
      {plan_.id, "", std::nullopt, ModelError::InvalidValue{"field label"}},
      {plan_.id, "L", ColumnPlacement{"f_none", true}, ModelError::InvalidValue{"field"}},
      {"table_none", "L", std::nullopt, ModelError::InvalidValue{"table"}},
  };
  std::string long_label;
  for (int i = 0; i < 41; ++i) long_label += "\xC3\xA9";  // 82 bytes, 41 characters
  cases[2].label = long_label;
  auto before = count_rows(store_, "SELECT count(*) FROM local_fields");
  for (const auto& c : cases) {
    auto r = add_enrichment_column(store_, c.table, c.label, config_of("acme", "lookup", {}), c.placement, false);
    ASSERT_FALSE(r) << c.table;
    EXPECT_EQ(r.error(), c.error) << c.table;
  }
  EXPECT_EQ(count_rows(store_, "SELECT count(*) FROM local_fields"), before);
  EXPECT_TRUE(add_enrichment_column(store_, plan_.id, std::string(80, 'a'), config_of("acme", "lookup", {}),
                                    std::nullopt, false));
}

TEST_F(EnrichmentStore, TableMethodConfigurationsAreChecked) {
  auto other = testing::make_table(store_, "Other", {testing::field("o_num", "Num", FieldType::Number{})});
  auto bad_target = config_of("korvell", "find_rows",
                              {{"value", text_input("f_domain")},
                               {"target_table", name_input(other.id)},
                               {"target_field", name_input("o_num")}});
  auto r = add_enrichment_column(store_, plan_.id, "Found", bad_target, std::nullopt, false);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), ModelError(ModelError::InvalidArgument{"inputs.target_field", "wrong_type"}));
  auto unknown = config_of("korvell", "find_rows", {{"value", text_input("f_domain")}, {"nope", constant("1")}});
  EXPECT_EQ(add_enrichment_column(store_, plan_.id, "Found", unknown, std::nullopt, false).error(),
            ModelError(ModelError::InvalidArgument{"inputs.nope", "unknown_input"}));
  auto good = config_of("korvell", "find_rows",
                        {{"value", text_input("f_domain")},
                         {"target_table", name_input(plan_.id)},
                         {"target_field", name_input("f_domain")}});
  EXPECT_TRUE(add_enrichment_column(store_, plan_.id, "Found", good, std::nullopt, false));
}

TEST_F(EnrichmentStore, OutputColumnsFollowTheSchema) {
  std::string schema = R"({"type":"object","properties":{"a":{"type":"string"},"company_name":{"type":"string"},
    "size":{"anyOf":[{"type":"integer"},{"type":"null"}]},"email":{"type":"string"}},"required":["company_name","a","size","email"],
    "additionalProperties":false})";
  auto config = config_of("openai", "extract", {{"schema", constant(schema)}}, "/json");
  auto added =
      add_enrichment_column_with_outputs(store_, plan_.id, "Extract", config, ColumnPlacement{"f_domain", true});
  ASSERT_TRUE(added) << added.error().message();
  ASSERT_EQ(added->output_field_ids.size(), 4u);
  auto label = [&](const std::string& id) {
    return testing::text_of(store_,
                            "SELECT label || ' ' || position || ' ' || (field_type_json ->> '$.Formula.expression') "
                            "FROM local_fields WHERE id = '" +
                                id + "'")
        .value_or("");
  };
  EXPECT_EQ(label(added->output_field_ids[0]),
            "Company Name 3 JSON_LOOKUP({" + added->field_id + "}, \"/company_name\")");
  EXPECT_EQ(label(added->output_field_ids[3]), "Extract Email 6 JSON_LOOKUP({" + added->field_id + "}, \"/email\")");
  EXPECT_EQ(count_rows(store_, "SELECT position FROM local_fields WHERE id = '" + added->field_id + "'"), 2);
  EXPECT_EQ(
      testing::text_of(store_, "SELECT field_type_json ->> '$.Formula.result_type' FROM local_fields WHERE id = '" +
                                   added->output_field_ids[2] + "'"),
      std::optional<std::string>("number"));
  EXPECT_EQ(
      count_rows(store_, "SELECT summary_json ->> '$.fields_added' FROM commits WHERE id = '" + added->commit_id + "'"),
      5);

  auto wrong_path = config;
  wrong_path.output_path = "/json/name";
  EXPECT_EQ(add_enrichment_column_with_outputs(store_, plan_.id, "Other", wrong_path, std::nullopt).error(),
            ModelError(ModelError::InvalidValue{"output path"}));
  auto bad_schema = config_of("openai", "extract", {{"schema", constant(R"("{not json")")}}, "/json");
  EXPECT_EQ(add_enrichment_column_with_outputs(store_, "bad id!", "Other", bad_schema, std::nullopt).error(),
            ModelError(ModelError::InvalidArgument{"schema", "the schema is not valid JSON"}));
  // A method without "/json" ignores the schema input.
  auto plain = add_enrichment_column_with_outputs(
      store_, plan_.id, "Plain", config_of("acme", "lookup", {{"company_domain", text_input("f_domain")}}),
      std::nullopt);
  ASSERT_TRUE(plain) << plain.error().message();
  EXPECT_TRUE(plain->output_field_ids.empty());
}

TEST(OutputColumnLabels, LabelsFromPaths) {
  struct Case {
    std::string path;
    std::size_t n;
    std::string label;
  };
  for (const auto& c : std::vector<Case>{{"/linkedin_url", 1, "LinkedIn URL"},
                                         {"/companyId", 1, "Company ID"},
                                         {"/items/0/apiKey", 1, "API Key"},
                                         {"/person/linkedinURL", 2, "Person LinkedIn URL"},
                                         {"/a/+12/b", 2, "A B"},
                                         {"/12", 1, ""}}) {
    EXPECT_EQ(label_from_path(c.path, c.n), c.label) << c.path;
  }
}

}  // namespace
}  // namespace korvell::storage
