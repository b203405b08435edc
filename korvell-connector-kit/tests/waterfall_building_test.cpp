#include <gtest/gtest.h>

#include "connector_kit/waterfall_changes.hpp"
#include "connector_kit/waterfall_save_plan.hpp"
#include "connector_kit/waterfall_steps.hpp"
#include "connector_kit/waterfall_texts.hpp"
#include "waterfall_fixtures.hpp"

namespace korvell::connector_kit {
namespace {

using O = OutcomeClass;
using C = ResultCapability;
using S = StepCredentialSource;
using model::FieldDef;
using model::ModelError;

FieldDef text(std::string id, std::string label) {
  return FieldDef{id, id, std::move(label), model::FieldType::Text{}};
}

const model::EnrichmentConfig& config_of(const FieldDef& field) {
  return *field.type.get_if<model::FieldType::Enrichment>()->config;
}

class WaterfallBuilding : public ::testing::Test {
 protected:
  void SetUp() override { testing::install_test_catalog(); }
  std::vector<FieldDef> table = {text("fn", "First name"), text("ln", "Last name"), text("dom", "Domain"),
                                 text("li", "LinkedIn")};
  std::set<std::string> known = table_field_id_set(table);
  WaterfallInputs finder_inputs = {{"first_name", "fn"}, {"last_name", "ln"}, {"domain", "dom"}};
};

TEST_F(WaterfallBuilding, KeyChoicesAndAcceptedClasses) {
  const WaterfallStepSpec managed{"leadmagic", "email_finder", std::nullopt, std::nullopt, S::Managed};
  EXPECT_EQ(check_waterfall_step_key(managed, std::nullopt).error(), ModelError::invalid_value("waterfall key"));
  EXPECT_EQ(check_waterfall_step_key(managed, std::vector<std::string>{"findymail"}).error(),
            ModelError::invalid_value("waterfall key"));
  EXPECT_TRUE(check_waterfall_step_key(managed, std::vector<std::string>{"leadmagic"}));
  auto byok = managed;
  byok.credential_source = S::Byok;
  EXPECT_TRUE(check_waterfall_step_key(byok, std::nullopt));

  const auto& finder = **waterfall_capability_entry(C::EmailFinder);
  const auto& phone = **waterfall_capability_entry(C::PhoneFinder);
  EXPECT_EQ(*waterfall_step_accepted_classes(finder, false, std::nullopt), (std::vector{O::Valid, O::CatchAll}));
  EXPECT_EQ(*waterfall_step_accepted_classes(finder, true, std::nullopt), std::vector{O::Valid});
  EXPECT_EQ(waterfall_step_accepted_classes(phone, true, std::nullopt).error(),
            ModelError::invalid_value("waterfall strict"));
  EXPECT_EQ(*waterfall_step_accepted_classes(finder, false, std::vector{O::Invalid, O::Valid, O::Valid}),
            (std::vector{O::Valid, O::Invalid}));
  EXPECT_EQ(waterfall_step_accepted_classes(finder, false, std::vector{O::Found}).error(),
            ModelError::invalid_value("waterfall accept"));
  EXPECT_EQ(waterfall_step_accepted_classes(finder, false, std::vector<O>{}).error(),
            ModelError::invalid_value("waterfall accept"));
  EXPECT_EQ(waterfall_capability_entry(C::Record).error(), ModelError::invalid_value("waterfall capability"));
  EXPECT_EQ(capability_label(C::PhoneFinder), "Phone Finder");
}

TEST_F(WaterfallBuilding, StepInputsBindFromTheSharedInputs) {
  const WaterfallStepSpec leadmagic{"leadmagic", "email_finder", std::nullopt, std::nullopt, S::Byok};
  const auto bound = bind_waterfall_step_inputs(leadmagic, C::EmailFinder, finder_inputs, known);
  ASSERT_TRUE(bound) << bound.error().message();
  EXPECT_EQ(bound->size(), 3u);
  EXPECT_EQ(bound->at("domain"), (model::InputBinding{model::InputBinding::Field{"dom"}}));

  const WaterfallStepSpec findymail{"findymail", "email_finder", std::nullopt, std::nullopt, S::Byok};
  const auto missing = bind_waterfall_step_inputs(findymail, C::EmailFinder, finder_inputs, known);
  EXPECT_EQ(missing.error(), ModelError(ModelError::MissingInput{"Full name", "Findymail \u00B7 email_finder"}));
  EXPECT_EQ(missing.error().message(), "Findymail \u00B7 email_finder needs Full name");

  const WaterfallStepSpec mobile{"leadmagic", "mobile_finder", std::nullopt, std::nullopt, S::Byok};
  EXPECT_EQ(bind_waterfall_step_inputs(mobile, C::PhoneFinder, {{"other", "fn"}}, known).error(),
            ModelError::invalid_value("waterfall input"));
  EXPECT_EQ(bind_waterfall_step_inputs(mobile, C::PhoneFinder, {{"linkedin_url", "gone"}}, known).error(),
            ModelError::invalid_value("waterfall input"));
  EXPECT_EQ(bind_waterfall_step_inputs(mobile, C::PhoneFinder, {}, known).error(),
            ModelError::invalid_value("waterfall input"));
  // An optional mapping whose input is unbound is skipped.
  EXPECT_EQ(bind_waterfall_step_inputs(mobile, C::PhoneFinder, {{"linkedin_url", "li"}}, known)->size(), 1u);
  const WaterfallStepSpec unknown{"acme", "lookup", std::nullopt, std::nullopt, S::Byok};
  EXPECT_EQ(bind_waterfall_step_inputs(unknown, C::EmailFinder, finder_inputs, known).error(),
            ModelError::invalid_value("waterfall step"));
}

TEST_F(WaterfallBuilding, StepColumns) {
  std::vector<std::string> keys;
  const WaterfallStepSpec leadmagic{"leadmagic", "email_finder", std::string("cred_1"), std::nullopt, S::Byok};
  const WaterfallStepSpec icypeas{"icypeas", "email_finder", std::nullopt, std::nullopt, S::Managed};
  auto first = build_waterfall_step_column(leadmagic, C::EmailFinder, "  Work email  ", finder_inputs, known, keys, 5);
  auto second = build_waterfall_step_column(icypeas, C::EmailFinder, "  Work email  ", finder_inputs, known, keys, 6);
  ASSERT_TRUE(first && second) << (first ? second.error().message() : first.error().message());
  EXPECT_EQ(first->label, "Work email \u00B7 LeadMagic");
  EXPECT_NE(first->key, second->key);
  EXPECT_EQ(keys.size(), 2u);
  const auto& config = config_of(*first);
  EXPECT_EQ(config.output_path, "/_korvell_result/email");
  EXPECT_EQ(config.credential_source, model::CredentialSource::Byok);
  EXPECT_EQ(config.credential_id, "cred_1");
  EXPECT_EQ(config.scope.first_n.n, 10u);
  EXPECT_EQ(config.scope.first_n.cap, 100000u);
  EXPECT_FALSE(config.run_condition);
  EXPECT_EQ(config_of(*second).credential_source, model::CredentialSource::Managed);

  auto managed_with_id = icypeas;
  managed_with_id.credential_id = "cred";
  EXPECT_EQ(build_waterfall_step_column(managed_with_id, C::EmailFinder, "W", finder_inputs, known, keys, 7).error(),
            ModelError::invalid_value("waterfall key"));
  EXPECT_EQ(build_waterfall_step_column(leadmagic, C::PhoneFinder, "W", finder_inputs, known, keys, 7).error(),
            ModelError::invalid_value("waterfall step"));
  // "{label} · LeadMagic" is 13 bytes longer than the label (the dot takes two).
  EXPECT_EQ(build_waterfall_step_column(leadmagic, C::EmailFinder, std::string(68, 'w'), finder_inputs, known, keys, 7)
                .error(),
            ModelError::invalid_value("field label"));
  EXPECT_TRUE(
      build_waterfall_step_column(leadmagic, C::EmailFinder, std::string(67, 'w'), finder_inputs, known, keys, 7));

  EXPECT_EQ(new_table_field("bad id", "k", "L", model::FieldType::Text{}).error(), ModelError::invalid_value("field"));
  EXPECT_EQ(new_table_field("f", "bad key", "L", model::FieldType::Text{}).error(),
            ModelError::invalid_value("field key"));
  const auto placed = place_new_fields({text("a", "A"), text("b", "B")}, 4);
  EXPECT_EQ(placed[1].second, 5);
}

TEST_F(WaterfallBuilding, ExistingStepsAndCandidates) {
  testing::WaterfallSpec spec;
  spec.steps = {{"s1", "leadmagic", "email_finder"}, {"s2", "icypeas", "email_finder"}};
  auto fields = testing::waterfall_fields(spec);
  auto& first = *fields[1].type.get_if<model::FieldType::Enrichment>()->config;
  first.input_map = {{"first_name", {model::InputBinding::Field{"fn"}}},
                     {"domain", {model::InputBinding::JsonPath{"dom", "/x"}}}};
  first.max_credits_per_row = 40;
  auto& second = *fields[2].type.get_if<model::FieldType::Enrichment>()->config;
  second.input_map = {{"firstname", {model::InputBinding::Field{"other"}}},
                      {"lastname", {model::InputBinding::Field{"ln"}}}};
  second.max_credits_per_row = 25;
  for (const auto& f : table) fields.push_back(f);
  const auto waterfalls = detect_waterfalls(fields);
  ASSERT_EQ(waterfalls.size(), 1u);

  EXPECT_EQ(*collect_waterfall_inputs(fields, waterfalls[0]),
            (WaterfallInputs{{"first_name", "fn"}, {"domain", "dom"}, {"last_name", "ln"}}));
  EXPECT_EQ(smallest_step_credit_cap(fields, waterfalls[0].step_field_ids), 25u);
  EXPECT_FALSE(smallest_step_credit_cap(fields, std::vector<std::string>{"name"}));

  using P = std::pair<std::string, std::string>;
  EXPECT_EQ(
      *catalog_methods_with_capability(C::EmailFinder),
      (std::vector<P>{{"findymail", "email_finder"}, {"icypeas", "email_finder"}, {"leadmagic", "email_finder"}}));
  // findymail needs a full name the inputs lack; used pairs are never offered.
  EXPECT_TRUE(waterfall_step_candidates(fields, waterfalls[0])->empty());
  // With a full name among the inputs findymail becomes a candidate.
  fields.push_back(text("full", "Full name"));
  auto& with_name = *fields[1].type.get_if<model::FieldType::Enrichment>()->config;
  with_name.input_map.emplace("name", model::InputBinding{model::InputBinding::Field{"full"}});
  EXPECT_TRUE(waterfall_step_candidates(fields, waterfalls[0])->empty());  // leadmagic has no "name" mapping
}

TEST_F(WaterfallBuilding, ChangesKeepRewriteAndPlace) {
  testing::WaterfallSpec spec;
  spec.steps = {
      {"a", "leadmagic", "email_finder"}, {"b", "icypeas", "email_finder"}, {"c", "findymail", "email_finder"}};
  auto fields = testing::waterfall_fields(spec);
  for (const auto& f : table) fields.push_back(f);
  const auto current = detect_waterfalls(fields).at(0);

  EXPECT_EQ(removed_step_ids(current.step_field_ids, {"a", "c"}), std::vector<std::string>{"b"});
  KeptStepFinder finder(current);
  EXPECT_EQ(finder.find("a")->second, 0u);
  EXPECT_EQ(finder.find("c")->second, 2u);
  EXPECT_FALSE(finder.find("b"));  // behind the last match
  EXPECT_FALSE(finder.find("c"));

  const std::vector<WaterfallChangeStep> steps = {KeptWaterfallStep{"a"}, KeptWaterfallStep{"c"}};
  EXPECT_EQ(kept_step_specs({{"b", {S::Byok, std::nullopt}}}, fields, steps, std::nullopt).error(),
            ModelError::invalid_value("waterfall step"));
  EXPECT_EQ(kept_step_specs({{"a", {S::Managed, std::string("k")}}}, fields, steps, std::nullopt).error(),
            ModelError::invalid_value("waterfall key"));
  EXPECT_EQ(kept_step_specs({{"a", {S::Byok, std::string("k")}}}, fields, steps, std::nullopt)->at(0).provider_id,
            "leadmagic");

  WaterfallChangeContext context;
  context.merged_field_id = "merged";
  context.kept_step_ids = {"a", "c"};
  context.removed_step_ids = {"b"};
  context.new_label = "Emails";
  context.credit_cap = 30;
  context.credential_changes = {{"a", {S::Byok, std::string("k2")}}};
  context.capability = C::EmailFinder;
  auto rewritten = rewrite_kept_waterfall_columns(fields, context);
  ASSERT_TRUE(rewritten) << rewritten.error().message();
  std::vector<std::pair<std::string, std::int64_t>> positions;
  for (const auto& [field, position] : *rewritten) positions.emplace_back(field.id, position);
  EXPECT_EQ(positions,
            (std::vector<std::pair<std::string, std::int64_t>>{{"a", 1}, {"b", 2}, {"c", 3}, {"merged", 4}}));
  EXPECT_EQ((*rewritten)[0].first.label, "Emails \u00B7 LeadMagic");
  EXPECT_EQ((*rewritten)[3].first.label, "Emails");
  EXPECT_EQ(config_of((*rewritten)[0].first).credential_id, "k2");
  EXPECT_EQ(config_of((*rewritten)[2].first).max_credits_per_row, 30u);
  EXPECT_EQ((*rewritten)[1].first.label, "b");  // a removed step is copied as it was
  EXPECT_EQ(config_of((*rewritten)[2].first).input_map, config_of(fields[3]).input_map);

  const auto placed = place_edited_fields(*rewritten, {text("n1", "New")}, 8);
  EXPECT_EQ(placed.back().second, 8);
  EXPECT_EQ(find_waterfall_field(placed, std::vector<FieldDef>{text("n2", "X")}, "n2")->label, "X");
  EXPECT_EQ(enrichment_method_pair(fields[1].type), (std::pair<std::string, std::string>{"leadmagic", "email_finder"}));
  EXPECT_FALSE(enrichment_method_pair(model::FieldType::Text{}));
  EXPECT_FALSE(field_run_condition_text(fields, "a"));
  EXPECT_TRUE(field_run_condition_text(fields, "b"));
}

class WaterfallSave : public WaterfallBuilding {
 protected:
  // A new waterfall of two steps over the table, placed after its columns.
  WaterfallSaveRequest add_request(std::optional<std::string> condition = std::nullopt) {
    std::vector<std::string> keys;
    std::vector<FieldDef> steps;
    for (const char* provider : {"leadmagic", "icypeas"}) {
      steps.push_back(*build_waterfall_step_column({provider, "email_finder", std::nullopt, std::nullopt, S::Byok},
                                                   C::EmailFinder, "Emails", finder_inputs, known, keys, 5));
    }
    WaterfallSaveRequest request;
    request.step_field_ids = {steps[0].id, steps[1].id};
    request.step_accepts = {{O::Valid}, {O::Valid}};
    steps.push_back(FieldDef{"merged", "merged", "Emails", model::FieldType::Text{}});
    request.placed = place_new_fields(std::move(steps), 4);
    request.merged_field_id = "merged";
    request.run_condition = std::move(condition);
    request.capability = C::EmailFinder;
    request.message = "Add Email Finder waterfall";
    request.operation = 4;
    return request;
  }
  WaterfallSaveTable save_table() const { return {"tbl_1", "Leads", table}; }
};

TEST_F(WaterfallSave, AddingTiesTheColumnsTogether) {
  auto request = add_request();
  const auto ids = request.step_field_ids;
  auto plan = plan_waterfall_save(save_table(), std::move(request));
  ASSERT_TRUE(plan) << plan.error().message();
  EXPECT_EQ(plan->new_column_count, 3u);
  EXPECT_TRUE(plan->valid_only);
  EXPECT_EQ(plan->operation, 4);
  EXPECT_FALSE(config_of(plan->fields[0].first).run_condition);
  const auto texts = waterfall_formula_texts(ids, C::EmailFinder, plan->step_accepts);
  EXPECT_EQ(config_of(plan->fields[1].first).run_condition->expression, *texts.step_conditions[1]);
  EXPECT_EQ(plan->fields[2].first.type.get_if<model::FieldType::Formula>()->definition.expression,
            texts.merged_formula);

  // Written back into the table, the columns are one detected waterfall.
  std::vector<FieldDef> written = table;
  for (const auto& [field, position] : plan->fields) written.push_back(field);
  const auto found = detect_waterfalls(written);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].step_field_ids, ids);
}

TEST_F(WaterfallSave, RunConditions) {
  auto plan = plan_waterfall_save(save_table(), add_request("{dom} != \"\""));
  ASSERT_TRUE(plan) << plan.error().message();
  EXPECT_EQ(config_of(plan->fields[0].first).run_condition->expression, "{dom} != \"\"");
  EXPECT_TRUE(config_of(plan->fields[1].first).run_condition->expression.starts_with("AND({dom} != \"\", "));

  auto reads_step = add_request();
  reads_step.run_condition = "ISBLANK({" + reads_step.step_field_ids[0] + "})";
  EXPECT_EQ(plan_waterfall_save(save_table(), std::move(reads_step)).error(),
            ModelError(ModelError::InvalidArgument{
                std::string("run_condition"), "a waterfall's run condition cannot read the waterfall's own columns"}));
  EXPECT_EQ(plan_waterfall_save(save_table(), add_request("ISBLANK({merged})")).error().kind(),
            ModelError::Kind::InvalidArgument);
  const auto broken = plan_waterfall_save(save_table(), add_request("{dom} ==="));
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().kind(), ModelError::Kind::InvalidFormulaExpression);
  EXPECT_EQ(plan_waterfall_save(save_table(), add_request("{dom}")).error(),
            ModelError::invalid_value("enrichment run condition"));
}

TEST_F(WaterfallSave, ChangesDropConditionsAndRefuseStrangers) {
  auto first = plan_waterfall_save(save_table(), add_request());
  ASSERT_TRUE(first);
  std::vector<FieldDef> current = table;
  for (const auto& [field, position] : first->fields) current.push_back(field);

  // Reorder the two kept steps and drop nothing: no new columns.
  WaterfallSaveRequest reorder;
  reorder.placed = {{current[4], 4}, {current[5], 5}, {current[6], 6}};
  reorder.merged_field_id = "merged";
  reorder.step_field_ids = {current[5].id, current[4].id};
  reorder.step_accepts = {{O::Valid}, {O::Valid, O::CatchAll}};
  reorder.capability = C::EmailFinder;
  auto reordered = plan_waterfall_save({"tbl_1", "Leads", current}, reorder);
  ASSERT_TRUE(reordered) << reordered.error().message();
  EXPECT_EQ(reordered->new_column_count, 0u);
  EXPECT_FALSE(reordered->valid_only);
  EXPECT_FALSE(config_of(reordered->fields[1].first).run_condition);  // now the first step
  EXPECT_TRUE(config_of(reordered->fields[0].first).run_condition);

  // A step that leaves the chain loses its condition.
  auto leave = reorder;
  leave.step_field_ids = {current[4].id, "x_new"};
  leave.other_ids = {current[5].id};
  std::vector<std::string> keys;
  leave.placed.push_back({*build_waterfall_step_column({"icypeas", "email_finder", std::nullopt, std::nullopt, S::Byok},
                                                       C::EmailFinder, "P", finder_inputs, known, keys, 9),
                          7});
  leave.placed.back().first.id = "x_new";
  leave.step_accepts = {{O::Valid}, {O::Valid}};
  auto left = plan_waterfall_save({"tbl_1", "Leads", current}, leave);
  ASSERT_TRUE(left) << left.error().message();
  EXPECT_FALSE(config_of(left->fields[1].first).run_condition);
  EXPECT_EQ(left->new_column_count, 1u);

  auto stranger = reorder;
  stranger.placed.push_back({text("plain", "Plain"), 0});
  EXPECT_EQ(plan_waterfall_save({"tbl_1", "Leads", current}, stranger).error(),
            ModelError::invalid_value("waterfall step"));
  auto formula = reorder;
  formula.placed.push_back({testing::formula_field("other", model::FormulaDefinition{"1", 1, {}, {}, {}}), 0});
  EXPECT_EQ(plan_waterfall_save({"tbl_1", "Leads", current}, formula).error(),
            ModelError::invalid_value("waterfall step"));
  auto record = reorder;
  record.capability = C::Record;
  EXPECT_EQ(plan_waterfall_save({"tbl_1", "Leads", current}, record).error(),
            ModelError::invalid_value("waterfall capability"));
}

}  // namespace
}  // namespace korvell::connector_kit
