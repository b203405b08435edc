#include <fmt/format.h>
#include <gtest/gtest.h>

#include "connector_kit/input_type.hpp"
#include "connector_kit/table_methods/method_inputs.hpp"
#include "connector_kit/table_methods/send_plan.hpp"
#include "connector_kit/table_methods/table_methods.hpp"
#include "platform/json/read.hpp"

namespace korvell::connector_kit {
namespace {

using model::CellValue;
using model::FieldDef;
using model::InputBinding;
using model::ModelError;
using platform::json::Value;

Value json(std::string_view text) {
  auto v = platform::json::parse(text);
  EXPECT_TRUE(v) << text;
  return v ? *v : Value();
}
InputBinding literal(std::string_view text) { return InputBinding{InputBinding::Value{json(text)}}; }
InputBinding field(std::string id) { return InputBinding{InputBinding::Field{std::move(id)}}; }
InputBinding path(std::string id, std::string p) {
  return InputBinding{InputBinding::JsonPath{std::move(id), std::move(p)}};
}

FieldDef text_field(std::string id) { return FieldDef{id, id, id, model::FieldType::Text{}}; }

model::EnrichmentConfig method_config(std::string method, model::InputMap inputs) {
  model::EnrichmentConfig config;
  config.provider_id = "korvell";
  config.method_id = std::move(method);
  config.input_map = std::move(inputs);
  return config;
}

FieldDef send_column(std::string id, std::string method, std::string target) {
  auto config = method_config(std::move(method), {{"target_table", literal("\"" + target + "\"")}});
  return FieldDef{id, id, id, model::FieldType::Enrichment{model::Indirect(std::move(config))}};
}

ModelError arg(std::string key, std::string code) { return input_argument_error(key, code); }

// Tables: leads (the source) and accounts, with a send column in accounts
// back into leads only where a test adds it.
struct Workspace {
  std::vector<FieldDef> leads = {text_field("l_name"), text_field("l_site"), text_field("l_json")};
  std::vector<FieldDef> accounts = {text_field("a_site"), text_field("a_name")};
  std::vector<FieldDef> people = {text_field("p_email")};
  std::vector<MethodTable> tables() const { return {{"leads", leads}, {"accounts", accounts}, {"people", people}}; }
  model::ModelResult<void> check(const model::EnrichmentConfig& config) const {
    const auto all = tables();
    return check_table_method_inputs(config, all[0], all);
  }
};

model::InputMap find_inputs() {
  return {{"value", field("l_site")},
          {"target_table", literal(R"("accounts")")},
          {"target_field", literal(R"("a_site")")},
          {"return_fields", literal(R"(["a_name"])")},
          {"limit", literal("10")}};
}

model::InputMap send_inputs() {
  return {{"target_table", literal(R"("accounts")")},
          {"mapping", literal(R"([{"from":"l_site","to_field_id":"a_site"}])")},
          {"overwrite", literal(R"("fill_empty")")}};
}

TEST(TableMethods, DeclaredLikeProviderMethods) {
  const auto provider = table_method_provider();
  ASSERT_EQ(provider.methods.size(), 3u);
  const auto& send_row = provider.methods[0];
  EXPECT_EQ(send_row.label, "Send row to table");
  EXPECT_EQ(send_row.kind, MethodKind::RowAction);
  EXPECT_EQ(send_row.answer.success_text, "Rows sent: {/sent}");
  EXPECT_EQ(send_row.result->capability, ResultCapability::Action);
  std::vector<std::string> keys;
  for (const auto& input : provider.methods[1].inputs) keys.push_back(input.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"list", "target_table", "item_key", "mapping", "overwrite"}));
  const auto& find = provider.methods[2];
  EXPECT_EQ(find.answer.success_text, "Found {/count}");
  EXPECT_EQ(find.result->rules.back().outcome, OutcomeClass::NotFound);
  EXPECT_EQ(static_cast<InputType>(find.inputs.back().value_kind), InputType::Integer);
  EXPECT_EQ(find.inputs.back().default_json, "10");
  for (const auto& method : provider.methods) {
    EXPECT_TRUE(platform::json::parse(*method.example_input)) << method.id;
    for (const auto& input : method.inputs) EXPECT_TRUE(platform::json::parse(*input.example_json)) << input.key;
  }
}

TEST(TableMethods, LiteralBindingsByDeclaredType) {
  struct Case {
    InputType type;
    std::string_view literal;
    bool accepted;
  };
  const Case cases[] = {
      {InputType::Boolean, R"("True")", false},
      {InputType::Boolean, R"("true")", true},
      {InputType::Boolean, "false", true},
      {InputType::Integer, "2.5", false},
      {InputType::Integer, R"(" -12 ")", true},
      {InputType::Integer, "18446744073709551615", true},
      {InputType::Integer, R"("9223372036854775808")", false},
      {InputType::Number, R"(" 2.5e3 ")", true},
      {InputType::Number, R"("abc")", false},
      {InputType::Enum, R"("anything")", true},
      {InputType::Array, "{}", false},
      {InputType::Object, "{}", true},
      {InputType::OutputSchema, R"("schema text")", true},
      {InputType::Url, "1", false},
      {InputType::Template, R"("{x}")", true},
  };
  for (const auto& c : cases) {
    CatalogInput input;
    input.accepts_constant = true;
    input.value_kind = static_cast<std::uint8_t>(c.type);
    const auto code = check_input_binding(input, literal(c.literal));
    EXPECT_EQ(code.has_value(), !c.accepted) << input_type_name(c.type) << " " << c.literal;
    if (code) {
      EXPECT_EQ(*code, "wrong_type");
    }
  }
  CatalogInput choices;
  choices.accepts_constant = true;
  choices.value_kind = static_cast<std::uint8_t>(InputType::Enum);
  choices.choices = {"a", "b"};
  EXPECT_EQ(check_input_binding(choices, literal(R"("c")")), "wrong_type");
  EXPECT_FALSE(check_input_binding(choices, literal(R"("b")")));
  CatalogInput row_only;
  row_only.accepts_row_value = true;
  EXPECT_EQ(check_input_binding(row_only, literal("1")), "constant_not_allowed");
  EXPECT_EQ(check_input_binding(row_only, InputBinding{InputBinding::Template{"{a}"}}), "constant_not_allowed");
  EXPECT_FALSE(check_input_binding(row_only, path("a", "/x")));
}

TEST(TableMethods, ColumnChecksInOrder) {
  const Workspace ws;
  using Edit = void (*)(model::InputMap&);
  struct Case {
    const char* what;
    const char* method;
    Edit edit;
    std::optional<ModelError> expected;
  };
  const std::vector<Case> cases = {
      {"find_rows passes", "find_rows", [](model::InputMap&) {}, std::nullopt},
      {"unknown before missing", "find_rows",
       [](model::InputMap& m) {
         m.erase("value");
         m["zzz"] = literal("1");
       },
       arg("zzz", "unknown_input")},
      {"first refused key in byte order", "find_rows",
       [](model::InputMap& m) {
         m["limit"] = field("l_site");
         m["value"] = literal(R"("x")");
       },
       arg("limit", "constant_not_allowed")},
      {"missing required", "find_rows", [](model::InputMap& m) { m.erase("target_field"); },
       arg("target_field", "missing_required")},
      {"target table from the row", "find_rows", [](model::InputMap& m) { m["target_table"] = field("l_name"); },
       arg("target_table", "constant_not_allowed")},
      {"unknown target table", "find_rows", [](model::InputMap& m) { m["target_table"] = literal(R"("nope")"); },
       arg("target_table", "target_table_not_found")},
      {"value outside the source", "find_rows", [](model::InputMap& m) { m["value"] = field("a_site"); },
       arg("value", "field_not_in_source")},
      {"value through a JSON path", "find_rows", [](model::InputMap& m) { m["value"] = path("l_json", "/site"); },
       arg("value", "wrong_type")},
      {"target field outside the target", "find_rows",
       [](model::InputMap& m) { m["target_field"] = literal(R"("l_site")"); },
       arg("target_field", "field_not_in_target")},
      {"return field outside the target", "find_rows",
       [](model::InputMap& m) { m["return_fields"] = literal(R"(["a_name","l_name"])"); },
       arg("return_fields", "field_not_in_target")},
      {"limit 0", "find_rows", [](model::InputMap& m) { m["limit"] = literal("0"); },
       arg("limit", "limit_out_of_range")},
      {"limit 11", "find_rows", [](model::InputMap& m) { m["limit"] = literal("11"); },
       arg("limit", "limit_out_of_range")},
      {"limit -1", "find_rows", [](model::InputMap& m) { m["limit"] = literal("-1"); },
       arg("limit", "limit_out_of_range")},
      {"limit as text", "find_rows", [](model::InputMap& m) { m["limit"] = literal(R"("5")"); },
       arg("limit", "limit_out_of_range")},
      {"limit 2.5", "find_rows", [](model::InputMap& m) { m["limit"] = literal("2.5"); }, arg("limit", "wrong_type")},
      {"find on its own table", "find_rows",
       [](model::InputMap& m) {
         m["target_table"] = literal(R"("leads")");
         m["target_field"] = literal(R"("l_site")");
         m["return_fields"] = literal("[]");
       },
       std::nullopt},
      {"send_row passes", "send_row", [](model::InputMap&) {}, std::nullopt},
      {"send into its own table", "send_row",
       [](model::InputMap& m) {
         m["target_table"] = literal(R"("leads")");
         m["mapping"] = literal(R"([{"from":"l_site","to_field_id":"l_name"}])");
       },
       arg("target_table", "table_enrichment_cycle")},
      {"empty mapping is refused when saved", "send_row", [](model::InputMap& m) { m["mapping"] = literal("[]"); },
       arg("mapping", "missing_required")},
      {"mapping from outside the source", "send_row",
       [](model::InputMap& m) { m["mapping"] = literal(R"([{"from":"a_name","to_field_id":"a_site"}])"); },
       arg("mapping", "field_not_in_source")},
      {"mapping into outside the target", "send_row",
       [](model::InputMap& m) { m["mapping"] = literal(R"([{"from":"l_site","to_field_id":"l_site"}])"); },
       arg("mapping", "field_not_in_target")},
      {"mapping entry without to_field_id", "send_row",
       [](model::InputMap& m) { m["mapping"] = literal(R"([{"from":"l_site","to":"a_site"}])"); },
       arg("mapping", "wrong_type")},
      {"overwrite with a capital", "send_row", [](model::InputMap& m) { m["overwrite"] = literal(R"("Fill_empty")"); },
       arg("overwrite", "wrong_type")},
      {"match field outside the target", "send_row",
       [](model::InputMap& m) { m["match_field"] = literal(R"("l_site")"); },
       arg("match_field", "field_not_in_target")},
  };
  for (const auto& c : cases) {
    auto inputs = std::string_view(c.method) == "find_rows" ? find_inputs() : send_inputs();
    c.edit(inputs);
    const auto result = ws.check(method_config(c.method, inputs));
    if (c.expected) {
      ASSERT_FALSE(result) << c.what;
      EXPECT_EQ(result.error(), *c.expected) << c.what;
    } else {
      EXPECT_TRUE(result) << c.what << ": " << (result ? "" : result.error().message());
    }
  }
  EXPECT_EQ(ws.check(method_config("lookup", {})).error(), ModelError::invalid_value("method"));
  auto other = method_config("find_rows", find_inputs());
  other.provider_id = "finder_a";
  EXPECT_EQ(ws.check(other).error(), ModelError::invalid_value("method"));
}

TEST(TableMethods, MappingSizesAndListPaths) {
  const Workspace ws;
  const auto mapping_of = [](std::size_t n) {
    std::string text = "[";
    for (std::size_t i = 0; i < n; ++i)
      text += std::string(i ? "," : "") + R"({"from":"l_site","to_field_id":"a_site"})";
    return literal(text + "]");
  };
  auto inputs = send_inputs();
  inputs["mapping"] = mapping_of(256);
  EXPECT_TRUE(ws.check(method_config("send_row", inputs)));
  inputs["mapping"] = mapping_of(257);
  EXPECT_EQ(ws.check(method_config("send_row", inputs)).error(), arg("mapping", "too_many_mappings"));

  model::InputMap list = {{"list", path("l_json", "/contacts")},
                          {"target_table", literal(R"("people")")},
                          {"item_key", literal(R"(["email","linkedin\\.url"])")},
                          {"mapping", literal(R"([{"from":"work.email","to_field_id":"p_email"}])")}};
  EXPECT_TRUE(ws.check(method_config("send_list", list)));
  auto bad = list;
  bad["item_key"] = literal("[]");
  EXPECT_EQ(ws.check(method_config("send_list", bad)).error(), arg("item_key", "invalid_path"));
  bad = list;
  bad["item_key"] = literal(R"(["a..b"])");
  EXPECT_EQ(ws.check(method_config("send_list", bad)).error(), arg("item_key", "invalid_path"));
  bad = list;
  bad["mapping"] = literal(R"([{"from":"a..b","to_field_id":"p_email"}])");
  EXPECT_EQ(ws.check(method_config("send_list", bad)).error(), arg("mapping", "invalid_path"));
  bad = list;
  bad["list"] = path("l_json", "contacts..x");
  EXPECT_EQ(ws.check(method_config("send_list", bad)).error(), arg("list", "invalid_path"));
  bad = list;
  bad["list"] = literal("[]");
  EXPECT_EQ(ws.check(method_config("send_list", bad)).error(), arg("list", "constant_not_allowed"));
}

TEST(TableMethods, SendCyclesAcrossTables) {
  Workspace ws;
  // accounts -> people, no way back: passes.
  ws.accounts.push_back(send_column("a_send", "send_row", "people"));
  EXPECT_TRUE(ws.check(method_config("send_row", send_inputs())));
  // people -> leads closes the loop leads -> accounts -> people -> leads.
  ws.people.push_back(send_column("p_send", "send_list", "leads"));
  EXPECT_EQ(ws.check(method_config("send_row", send_inputs())).error(), arg("target_table", "table_enrichment_cycle"));
  // find_rows columns never close a loop.
  auto find = find_inputs();
  EXPECT_TRUE(ws.check(method_config("find_rows", find)));

  EXPECT_TRUE(sends_into_table(ws.people.back().type, "leads", true));
  EXPECT_FALSE(sends_into_table(ws.people.back().type, "leads", false));
  EXPECT_FALSE(sends_into_table(ws.people.back().type, "accounts", true));
  EXPECT_FALSE(sends_into_table(model::FieldType::Text{}, "leads", true));
}

TEST(TableMethods, RunPlansReadTheInputs) {
  auto plan = read_find_inputs(find_inputs());
  ASSERT_TRUE(plan);
  EXPECT_EQ(*plan, (FindPlan{"l_site", "accounts", "a_site", {"a_name"}, 10}));
  auto no_limit = find_inputs();
  no_limit.erase("limit");
  no_limit["target_table"] = literal(R"("  accounts ")");
  EXPECT_EQ(read_find_inputs(no_limit)->limit, 10u);
  EXPECT_EQ(read_find_inputs(no_limit)->target_table_id, "  accounts ");
  no_limit["limit"] = literal("0");
  EXPECT_EQ(read_find_inputs(no_limit)->limit, 0u);

  struct Case {
    const char* what;
    model::InputMap inputs;
    std::string method;
    std::string label;
  };
  auto find_path = find_inputs();
  find_path["value"] = path("l_json", "/site");
  auto find_limit = find_inputs();
  find_limit["limit"] = literal("-1");
  auto blank_to = send_inputs();
  blank_to["mapping"] = literal(R"([{"from":"l_site","to_field_id":" "}])");
  auto empty = send_inputs();
  empty["mapping"] = literal("[]");
  auto capital = send_inputs();
  capital["overwrite"] = literal(R"("Fill_empty")");
  auto list_literal = send_inputs();
  list_literal["list"] = literal("[]");
  list_literal["item_key"] = literal(R"(["email"])");
  auto list_path = send_inputs();
  list_path["list"] = field("l_json");
  list_path["item_key"] = literal(R"(["a..b"])");
  auto mapping_path = send_inputs();
  mapping_path["list"] = field("l_json");
  mapping_path["item_key"] = literal(R"(["email"])");
  mapping_path["mapping"] = literal(R"([{"from":"company..domain","to_field_id":"p"}])");
  const std::vector<Case> cases = {
      {"JSON path value", find_path, "find_rows", "inputs.value"},
      {"negative limit", find_limit, "find_rows", "inputs.limit"},
      {"blank to_field_id", blank_to, "send_row", "inputs.mapping"},
      {"empty mapping", empty, "send_row", "inputs.mapping"},
      {"capital overwrite", capital, "send_row", "inputs.overwrite"},
      {"literal list", list_literal, "send_list", "inputs.list"},
      {"bad item key", list_path, "send_list", "inputs.path"},
      {"bad mapping path", mapping_path, "send_list", "inputs.path"},
  };
  for (const auto& c : cases) {
    const ModelError error =
        c.method == "find_rows" ? read_find_inputs(c.inputs).error() : read_send_inputs(c.method, c.inputs).error();
    EXPECT_EQ(error, ModelError::invalid_value(c.label)) << c.what;
  }

  auto blank_from = send_inputs();
  blank_from["mapping"] = literal(R"([{"from":"","to_field_id":"a_site"}])");
  EXPECT_EQ(read_send_inputs("send_row", blank_from)->mapping, (std::vector<SendMapping>{{"", "a_site"}}));
  auto list = send_inputs();
  list["list"] = field("l_json");
  list["item_key"] = literal(R"(["email", " /work/email "])");
  list["mapping"] =
      literal(R"([{"from":"company.domain","to_field_id":"p"},{"from":"/company/domain","to_field_id":"q"}])");
  const auto send = read_send_inputs("send_list", list);
  ASSERT_TRUE(send);
  EXPECT_EQ(send->list, (ListSource{"l_json", "", {"/email", "/work/email"}}));
  EXPECT_EQ(send->mapping[0].from, "/company/domain");
  EXPECT_EQ(send->mapping[1].from, "/company/domain");
  EXPECT_TRUE(send->fill_empty);
}

// Target fields: t_site (text, the match field) and t_n (number).
struct SendFixture {
  std::vector<FieldDef> target = {text_field("t_site"), FieldDef{"t_n", "t_n", "t_n", model::FieldType::Number{}}};
  SendPlan plan{"tgt", {{"s_site", "t_site"}}, std::string("t_site"), std::nullopt, false};
};

SendSourceRow source_row(std::string id, std::vector<SendItem> items) { return {std::move(id), std::move(items), 0}; }
SendItem item(std::string key, std::string site) {
  return {std::move(key), {{"t_site", CellValue::text(std::move(site))}}};
}

TEST(SendPlan, RerunsLinksAndMatches) {
  SendFixture f;
  // First run: two rows whose sites differ only in form share one new record.
  const std::vector<SendSourceRow> rows = {source_row("r1", {item("", "acme.com")}),
                                           source_row("r2", {item("", "https://www.acme.com/")})};
  const auto first = plan_row_sends(f.plan, f.target, rows, {});
  ASSERT_TRUE(first);
  ASSERT_EQ(first->new_records.size(), 1u);
  EXPECT_EQ(first->created, 1u);
  EXPECT_EQ(first->updated, 1u);  // the second item changed the site text
  EXPECT_EQ(first->links.size(), 2u);
  const std::string record = first->new_records[0].record_id;
  EXPECT_TRUE(record.starts_with("record_"));
  EXPECT_EQ(record.size(), 7u + 32u);
  EXPECT_EQ(
      first->answers[0].second,
      json(fmt::format(
          R"({{"status":"created","target_table_id":"tgt","sent":1,"created":1,"updated":0,"unchanged":0,"skipped":0,"record_ids":["{}"]}})",
          record)));

  // A re-run with the same values: unchanged, sent 0, the same ids, no links.
  SendContext context;
  context.row_links = {{{"r1", ""}, record}};
  context.existing_records = {{record, {{"t_site", CellValue::text("acme.com")}}}};
  const auto rerun = plan_row_sends(f.plan, f.target, std::vector{rows[0]}, context);
  ASSERT_TRUE(rerun);
  EXPECT_EQ(rerun->answers[0].second.get("status")->as_string(), "unchanged");
  EXPECT_EQ(rerun->answers[0].second.get("sent")->as_number().text(), "0");
  EXPECT_EQ(rerun->answers[0].second.get("record_ids")->as_array()[0].as_string(), record);
  EXPECT_TRUE(rerun->links.empty());
  EXPECT_TRUE(rerun->new_records.empty());

  // A link to a vanished record does not fall back to the match and is re-pointed.
  SendContext vanished;
  vanished.row_links = {{{"r1", ""}, "record_gone"}};
  vanished.match_field_matches = {{{"r1", ""}, record}};
  vanished.existing_records = {{record, {}}};
  const auto again = plan_row_sends(f.plan, f.target, std::vector{rows[0]}, vanished);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->created, 1u);
  ASSERT_EQ(again->links.size(), 1u);
  EXPECT_EQ(again->links[0].target_record_id, again->new_records[0].record_id);
  // Without a link the match decides.
  vanished.row_links.clear();
  const auto matched = plan_row_sends(f.plan, f.target, std::vector{rows[0]}, vanished);
  EXPECT_EQ(matched->updated, 1u);
  EXPECT_EQ(matched->updates.at(record).at("t_site"), CellValue::text("acme.com"));
}

TEST(SendPlan, FillEmptyAndAnswerLimits) {
  SendFixture f;
  f.plan.fill_empty = true;
  f.plan.match_field.reset();
  SendContext context;
  context.row_links = {{{"r1", "a"}, "record_a"}, {{"r1", "b"}, "record_b"}};
  context.existing_records = {{"record_a", {{"t_site", CellValue::text("   ")}, {"t_n", CellValue::number(0)}}},
                              {"record_b", {{"t_n", CellValue::number(0)}}}};
  SendItem a{"a", {{"t_site", CellValue::text("x")}, {"t_n", CellValue::number(5)}}};
  SendItem b{"b", {{"t_n", CellValue::number(5)}}};
  const auto outcome = plan_row_sends(f.plan, f.target, std::vector{source_row("r1", {a, b})}, context);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->updates.at("record_a"), (SendCells{{"t_site", CellValue::text("x")}}));
  EXPECT_FALSE(outcome->updates.contains("record_b"));
  EXPECT_EQ(outcome->updated, 1u);
  EXPECT_EQ(outcome->unchanged, 1u);

  std::vector<SendItem> twelve;
  for (int i = 0; i < 12; ++i) twelve.push_back(item(std::to_string(i), "s" + std::to_string(i)));
  auto row = source_row("r2", twelve);
  row.skipped = 3;
  const auto many = plan_row_sends(f.plan, f.target, std::vector{row}, {});
  ASSERT_TRUE(many);
  EXPECT_EQ(many->answers[0].second.get("created")->as_number().text(), "12");
  EXPECT_EQ(many->answers[0].second.get("skipped")->as_number().text(), "3");
  EXPECT_EQ(many->answers[0].second.get("record_ids")->as_array().size(), 10u);
}

TEST(SendPlan, RowCapAndTableId) {
  SendFixture f;
  f.plan.match_field.reset();
  SendContext context;
  context.target_row_count = 1'999'999;
  EXPECT_TRUE(plan_row_sends(f.plan, f.target, std::vector{source_row("r", {item("1", "a")})}, context));
  EXPECT_EQ(
      plan_row_sends(f.plan, f.target, std::vector{source_row("r", {item("1", "a"), item("2", "b")})}, context).error(),
      ModelError::invalid_value("target row cap"));
  context.target_row_count = UINT64_MAX;
  context.row_links = {{{"r", "1"}, "rec"}};
  context.existing_records = {{"rec", {}}};
  EXPECT_TRUE(plan_row_sends(f.plan, f.target, std::vector{source_row("r", {item("1", "a")})}, context));
  f.plan.target_table_id = "bad-id";
  EXPECT_EQ(plan_row_sends(f.plan, f.target, std::vector{source_row("r", {item("9", "a")})}, {}).error(),
            ModelError::invalid_value("table"));
}

TEST(SendPlan, CellsAreCoercedForTheTargetField) {
  EXPECT_EQ(coerce_sent_cell(CellValue::number(7), model::FieldType::Text{}), CellValue::text("7"));
  EXPECT_EQ(coerce_sent_cell(CellValue::number(2.5), model::FieldType::Text{}), CellValue::text("2.5"));
  EXPECT_EQ(coerce_sent_cell(CellValue::boolean(false), model::FieldType::Text{}), CellValue::text("false"));
  EXPECT_EQ(coerce_sent_cell(CellValue::text("x"), model::FieldType::Number{}).error(),
            ModelError::invalid_value("inputs.mapping value"));
  EXPECT_EQ(coerce_sent_cell(CellValue::json(R"({"a":1})"), model::FieldType::Json{}), CellValue::json(R"({"a":1})"));
  EXPECT_EQ(coerce_sent_cell(CellValue::number(3), model::FieldType::Number{}), CellValue::number(3));
}

}  // namespace
}  // namespace korvell::connector_kit
