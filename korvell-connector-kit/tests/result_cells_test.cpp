#include <gtest/gtest.h>

#include "connector_kit/provider_answers.hpp"
#include "connector_kit/provider_error_cells.hpp"
#include "connector_kit/result_cell.hpp"
#include "connector_kit/result_contract.hpp"
#include "platform/json/read.hpp"
#include "platform/json/write.hpp"
#include "waterfall_fixtures.hpp"

namespace korvell::connector_kit {
namespace {

namespace json = platform::json;
using E = ProviderErrorClass;

json::Value parse(std::string_view text) { return *json::parse(text); }
std::string text_of(const json::Value& value) { return json::write(value); }

TEST(ResultCellError, ReadsTheMarkerAndRebuildsTheLink) {
  auto error = result_cell_error(parse(
      R"({"_korvell_error":{"type":"https://x/evil","class":"rate_limited","label":"Rate limited","message":"Slow down."}})"));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->error_class, E::RateLimited);
  EXPECT_EQ(error->link, "https://korvell.com/problems/rate_limited");
  EXPECT_EQ(result_cell_error(parse(R"({"_korvell_error":{"class":"brand_new","label":"L","message":"M"}})"))->link,
            "https://korvell.com/problems/internal");
  const std::string unreadable[] = {
      R"({"_korvell_error":{"class":"Rate_limited","label":"L","message":"M"}})",
      R"({"_korvell_error":{"class":"rate-limited","label":"L","message":"M"}})",
      R"({"_korvell_error":{"class":")" + std::string(65, 'a') + R"(","label":"L","message":"M"}})",
      R"({"_korvell_error":{"class":"internal","label":")" + std::string(41, 'l') + R"(","message":"M"}})",
      R"({"_korvell_error":{"class":"internal","label":"L","message":""}})",
      R"({"_korvell_error":{"class":"internal","label":"L","message":"a\tb"}})",
  };
  for (const auto& cell : unreadable) {
    EXPECT_EQ(result_cell_error(parse(cell)), std::nullopt) << cell;
    EXPECT_EQ(result_cell_badge(parse(cell)), (ResultCellBadge{"Failed", std::nullopt, BadgeTone::Error})) << cell;
  }
}

TEST(ResultCellBadge, FollowsTheMarkersInOrder) {
  using B = ResultCellBadge;
  const std::string long_label(130, 'x');
  struct Case {
    std::string cell;
    std::optional<B> badge;
  };
  const Case cases[] = {
      {R"({"_korvell_error":{"class":"rate_limited","label":"Rate limited","message":"Wait."}})",
       B{"Rate limited", "Wait.", BadgeTone::Error}},
      {R"({"_korvell_outcome":"valid","_korvell_result":{"email":"a@b.co"}})",
       B{"a@b.co", std::nullopt, BadgeTone::Success}},
      {R"({"_korvell_outcome":"not_found","_korvell_result":{"email":"a@b.co"}})",
       B{"Not found", std::nullopt, BadgeTone::Warning}},
      {R"({"_korvell_outcome":"found","_korvell_result":{"label":"  \nAda Lovelace\r\nmore"}})",
       B{"Ada Lovelace", std::nullopt, BadgeTone::Success}},
      {R"({"_korvell_outcome":"found","_korvell_result":{"label":")" + long_label + R"("}})",
       B{std::string(119, 'x') + "\u2026", std::nullopt, BadgeTone::Success}},
      {R"({"json":{"a":1},"_korvell_outcome":"found","_korvell_result":{"label":"{\"a\":1}","value":"v"}})",
       B{"v", std::nullopt, BadgeTone::Success}},
      {R"({"json":"text","_korvell_outcome":"found","_korvell_result":{"label":"{\"a\":1}"}})",
       B{"{\"a\":1}", std::nullopt, BadgeTone::Success}},
      {R"({"_korvell_outcome":"rejected","_korvell_display":{"label":"Shown","tone":"success"}})",
       B{"Shown", std::nullopt, BadgeTone::Error}},
      {R"({"_korvell_display":{"label":"Shown","tone":"success"}})", B{"Shown", std::nullopt, BadgeTone::Success}},
      {R"({"_korvell_display":{"label":"  ","tone":"success"},"http_status":200})",
       B{"200", std::nullopt, BadgeTone::Success}},
      {R"({"_korvell_display":{"label":"x"},"http_status":200})", B{"200", std::nullopt, BadgeTone::Success}},
      {R"({"_korvell_display":{"label":"x","tone":"loud"}})", std::nullopt},
      {R"({"_korvell_outcome":"Valid"})", std::nullopt},
      {R"({"error":"provider_validation"})", B{"Invalid input", std::nullopt, BadgeTone::Error}},
      {R"({"error":"whatever"})", B{"Enrichment failed", std::nullopt, BadgeTone::Error}},
      {R"({"error":5,"skipped":"condition_false"})", B{"Condition not met", std::nullopt, BadgeTone::Warning}},
      {R"({"skipped":"missing_input"})", B{"Missing input", std::nullopt, BadgeTone::Warning}},
      {R"({"skipped":"other","http_status":404})", B{"404", std::nullopt, BadgeTone::Warning}},
      {R"({"http_status":"0503"})", B{"503", std::nullopt, BadgeTone::Error}},
      {R"({"http_status":"50a"})", std::nullopt},
      {R"({"http_status":-1})", std::nullopt},
      {R"({"http_status":200.5})", std::nullopt},
      {R"([1,2])", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(result_cell_badge(parse(c.cell)), c.badge) << c.cell;

  EXPECT_EQ(result_text_badge(" 204 "), (B{"204", std::nullopt, BadgeTone::Success}));
  EXPECT_EQ(result_text_badge("hello"), (B{"200", std::nullopt, BadgeTone::Success}));
  EXPECT_EQ(result_text_badge("-"), std::nullopt);
  EXPECT_EQ(result_text_badge(""), std::nullopt);
  const std::string broken = "{not json at all, and a rather long text that goes on";
  EXPECT_EQ(result_text_badge(broken), (B{broken.substr(0, 40), std::nullopt, BadgeTone::Warning}));
  EXPECT_EQ(result_text_badge(R"({"a":1})"), (B{"200", std::nullopt, BadgeTone::Success}));
}

TEST(ProviderErrorMessages, NameTheProviderOrSpeakGenerally) {
  EXPECT_EQ(provider_error_message(E::AuthFailed, std::nullopt),
            "The provider didn't recognise your API key. Check it in Settings \u2192 Integrations.");
  EXPECT_EQ(provider_error_message(E::ProviderCircuitOpen, std::nullopt),
            "Not sent: the provider was returning errors, so we paused this job. Nothing was charged.");
  EXPECT_EQ(provider_error_message(E::Forbidden, "Acme"),
            "Your Acme account isn't allowed to use this endpoint or plan.");
  EXPECT_EQ(provider_error_message(E::CredentialUnavailable, "Acme"),
            "Korvell couldn't use your Acme API key. Check it in Settings \u2192 Integrations.");
  EXPECT_EQ(provider_error_message(E::ProviderResponseLost, "Acme"),
            "Acme did not answer in time, so this row has no result. Acme may still bill your key if it processed the "
            "request.");
  EXPECT_EQ(provider_error_for_class(E::PaymentRequired, "nobody").label, "Payment required");
}

TEST(ProviderErrorCells, WrapAnswersAndExplainRefusedInput) {
  const auto error = provider_error_for_class(E::InvalidInput, "nobody");
  EXPECT_EQ(
      text_of(provider_error_json(parse("[1,2]"), error)),
      R"({"response":[1,2],"_korvell_error":{"type":"https://korvell.com/problems/invalid_input","class":"invalid_input","label":"Invalid input","message":"The provider couldn't use this row's input."}})");
  EXPECT_EQ(text_of(provider_error_json(parse(R"({"a":1})"), error)).substr(0, 25), R"({"a":1,"_korvell_error":{)");

  testing::FakeConnector connector;
  connector.omissions = {"/raw"};
  connector.refusal_message = "  " + std::string(300, 'x') + "\nmore";
  auto cell = provider_error_response_cell(
      connector, "m", 422, parse(R"({"raw":"big","_korvell_outcome":"valid","why":"bad"})"), E::InvalidInput);
  const auto& object = cell.cell.as_object();
  EXPECT_EQ(object.find("raw"), nullptr);
  EXPECT_EQ(object.find("_korvell_outcome"), nullptr);
  EXPECT_EQ(*object.find("http_status"), json::Value(422));
  const std::string message = object.find("_korvell_error")->get("message")->as_string();
  EXPECT_EQ(message.size(), 200u);
  EXPECT_TRUE(message.starts_with("The provider refused this row's input: xxx"));

  EXPECT_EQ(error_answer_cell(parse(R"("oops")"), 502),
            model::CellValue::json(R"({"http_status":502,"response":"oops"})"));
  EXPECT_EQ(error_answer_cell(parse(R"({"http_status":1,"a":2})"), 500),
            model::CellValue::json(R"({"http_status":500,"a":2})"));
}

TEST(SecretRedaction, TextsNamesAndForms) {
  const std::vector<std::string> secrets = {"k1", "", "tok"};
  EXPECT_EQ(redact_secrets_in_text("k1 and k1 tok", secrets), "[REDACTED] and [REDACTED] [REDACTED]");
  auto value = parse(R"({"k1":"x","b":["tok",1],"c":{"d":"nothing"}})");
  redact_secrets_in_json(value, secrets);
  EXPECT_EQ(text_of(value), R"({"[REDACTED]":"x","b":["[REDACTED]",1],"c":{"d":"nothing"}})");
  EXPECT_EQ(secret_text_forms(std::vector<std::string>{"a/b c", ""}),
            (std::vector<std::string>{"a/b c", "a/b c", "a\\/b c", "a%2Fb%20c", "a%2fb%20c"}));
  EXPECT_EQ(strip_double_quotes("\"\"x\"\""), "x");
}

TEST(FitAnswerToCell, DropsTheLargestMembersAndRecordsThem) {
  const std::string html(61'230 - 2, 'h');
  json::Object big{{"id", 7}, {"html", html}, {"text", std::string(8'000, 't')}};
  json::Value answer(big);
  const std::size_t size = json::write(answer).size();
  auto fitted = fit_answer_to_cell(answer, json::Value(json::Object{{"id", 7}}), {});
  ASSERT_TRUE(fitted);
  const auto& members = fitted->as_object().members();
  EXPECT_EQ(members.back().first, "_korvell_trimmed");
  EXPECT_EQ(text_of(members.back().second), R"({"bytes":)" + std::to_string(size) + R"(,"dropped":{"html":61230}})");
  EXPECT_NE(fitted->get("text"), nullptr);

  const json::Value exact(std::string(65'534, 'e'));
  EXPECT_EQ(fit_answer_to_cell(exact, json::Value(json::Object{}), {}), exact);
  EXPECT_EQ(fit_answer_to_cell(json::Value(std::string(70'000, 'e')), json::Value(json::Object{}), {}), std::nullopt);
  // Only kept, status and reserved members are large.
  json::Value kept_only(json::Object{{"keep", std::string(70'000, 'k')}, {"_korvell_x", 1}});
  EXPECT_EQ(fit_answer_to_cell(kept_only, json::Value(json::Object{{"keep", std::string(70'000, 'k')}}), {}),
            std::nullopt);
  // Equal sizes drop in answer order; removable paths go first.
  json::Value twins(json::Object{{"a", std::string(40'000, 'a')}, {"b", std::string(40'000, 'b')}, {"raw", "x"}});
  auto fitted_twins = fit_answer_to_cell(twins, json::Value(json::Object{}), std::vector<std::string>{"/raw"});
  ASSERT_TRUE(fitted_twins);
  EXPECT_EQ(fitted_twins->get("a"), nullptr);
  EXPECT_NE(fitted_twins->get("b"), nullptr);
  EXPECT_EQ(fitted_twins->get("raw"), nullptr);
}

TEST(RemoveJsonPointers, StarsAndEscapes) {
  auto value = parse(R"({"items":[{"raw":1,"k":2},{"raw":3},5],"a/b":1,"c":{"d":1,"e":2},"x":1})");
  remove_json_pointers(value, std::vector<std::string>{"/items/*/raw", "/a~1b", "/c/*", "/items/0", "nothing"});
  EXPECT_EQ(text_of(value), R"({"items":[{"k":2},{},5],"x":1,"c":{}})");
  EXPECT_EQ(
      text_of(error_result_cell(parse(R"({"_korvell_error":{"class":"invalid_input","message":"theirs"}})"),
                                E::InvalidInput)),
      R"({"error":"invalid_input","_korvell_error":{"class":"invalid_input","message":"The provider couldn't use this row's input."}})");
  EXPECT_EQ(text_of(error_result_cell(parse("[1]"), E::Stopped)), R"({"error":"stopped"})");
}

CatalogMethod method_of(MethodKind kind, ProviderHttpMethod verb) {
  CatalogMethod method;
  method.kind = kind;
  method.verb = verb;
  return method;
}

TEST(ResultContract, RulesAndBuiltInClassification) {
  const std::vector<ResultRule> rules = {{"/status", RuleEquals{"valid"}, OutcomeClass::Valid, true},
                                         {"/status", RuleEquals{"unknown"}, OutcomeClass::Unknown, false}};
  EXPECT_EQ(classify_answer_by_rules(rules, parse(R"({"status":"valid"})")), std::pair(OutcomeClass::Valid, true));
  EXPECT_EQ(classify_answer_by_rules(rules, parse(R"({"status":"spam"})")), std::pair(OutcomeClass::Unknown, false));
  const auto holds = [](RuleTest test, std::string_view answer) {
    const std::vector<ResultRule> one = {{"/v", std::move(test), OutcomeClass::Found, true}};
    return classify_answer_by_rules(one, parse(answer)).first == OutcomeClass::Found;
  };
  EXPECT_FALSE(holds(RuleCheck::Present, R"({"v":42})"));
  EXPECT_TRUE(holds(RuleCheck::Filled, R"({"v":42})"));
  EXPECT_TRUE(holds(RuleCheck::Blank, R"({})"));
  EXPECT_FALSE(holds(RuleCheck::Zero, R"({"v":"0"})"));
  EXPECT_TRUE(holds(RuleCheck::Zero, R"({"v":-0.0})"));
  EXPECT_TRUE(holds(RuleIs{false}, R"({"v":false})"));

  auto validation =
      std::make_shared<DeclaredResult>(DeclaredResult{ResultCapability::EmailValidation, {{"email", "/e"}}, rules});
  auto declared = method_of(MethodKind::RowEnrich, ProviderHttpMethod::Post);
  declared.result = validation;
  auto accepted = classify_method_answer(declared, 202, parse(R"({"status":"valid","e":"a@b.co"})"), json::Object{});
  EXPECT_EQ(accepted.outcome, OutcomeClass::Accepted);
  EXPECT_TRUE(accepted.billable);
  EXPECT_EQ(text_of(accepted.display), R"({"verdict":"accepted","outcome":"accepted","email":"a@b.co"})");

  struct Case {
    CatalogMethod method;
    std::uint16_t status;
    std::string answer;
    OutcomeClass expected;
  };
  auto list = method_of(MethodKind::ListImport, ProviderHttpMethod::Get);
  auto listed = list;
  listed.result_path = "/data";
  const Case cases[] = {
      {method_of(MethodKind::RowAction, ProviderHttpMethod::Post), 204, "null", OutcomeClass::Created},
      {method_of(MethodKind::RowAction, ProviderHttpMethod::Delete), 200, "null", OutcomeClass::Removed},
      {method_of(MethodKind::RowEnrich, ProviderHttpMethod::Get), 204, "null", OutcomeClass::Unknown},
      {method_of(MethodKind::RowEnrich, ProviderHttpMethod::Get), 200, R"({"provider":"x","operation":"y"})",
       OutcomeClass::NotFound},
      {method_of(MethodKind::RowEnrich, ProviderHttpMethod::Get), 200, R"({"data":[]})", OutcomeClass::NotFound},
      {method_of(MethodKind::RowEnrich, ProviderHttpMethod::Get), 200, R"({"data":[1]})", OutcomeClass::Found},
      {list, 200, R"({"data":[1]})", OutcomeClass::NotFound},
      {listed, 200, R"({"data":[1]})", OutcomeClass::Found},
      {method_of(MethodKind::RowEnrich, ProviderHttpMethod::Get), 201, "1", OutcomeClass::Created},
  };
  for (const auto& c : cases) {
    const auto classified = classify_method_answer(c.method, c.status, parse(c.answer), json::Object{});
    EXPECT_EQ(classified.outcome, c.expected) << c.answer;
    EXPECT_EQ(classified.billable, c.expected != OutcomeClass::Unknown && c.expected != OutcomeClass::NotFound);
  }
}

TEST(ResultContract, SuccessTextsAndLabels) {
  auto method = method_of(MethodKind::RowAction, ProviderHttpMethod::Post);
  method.answer.success_text = "Leads added: {/leads_uploaded}";
  const auto label = [&](std::string_view answer, std::string_view inputs = "{}") {
    const auto display = classify_method_answer(method, 200, parse(answer), parse(inputs)).display;
    const json::Value* found = display.get("label");
    return found ? std::optional(found->as_string()) : std::nullopt;
  };
  EXPECT_EQ(label(R"({"leads_uploaded":1234567})"), "Leads added: 1,234,567");
  EXPECT_EQ(label(R"({"leads_uploaded":-5})"), "Leads added: -5");
  EXPECT_EQ(label(R"({})"), std::nullopt);
  method.answer.success_text = "Sent {input/name} as {class}";
  EXPECT_EQ(label("{}", R"({"name":"two words"})"), "Sent record as created");
  EXPECT_EQ(label("{}", R"({"name":"ada_1"})"), "Sent ada_1 as created");
  method.answer.success_text = "Broken {";
  EXPECT_EQ(label("{}"), std::nullopt);

  auto finder = method_of(MethodKind::RowEnrich, ProviderHttpMethod::Get);
  finder.output_fields = {"missing", "name"};
  const auto display =
      classify_method_answer(finder, 200, parse(R"({"name":"\n Ada \nx","n":1})"), json::Object{}).display;
  EXPECT_EQ(text_of(display), R"({"outcome":"found","value":"\n Ada \nx","label":"Ada"})");

  EXPECT_EQ(text_of(answer_cell_object(parse("[1, 2]"), 200)), R"({"response":[1,2],"http_status":200})");
  EXPECT_EQ(text_of(answer_cell_object(parse(R"({"a":1,"_korvell_result":2,"b":3,"c":4,"http_status":9})"), 201)),
            R"({"a":1,"http_status":201,"b":3,"c":4})");
  json::Value cell = parse(R"({"a":1})");
  attach_result_markers(cell, OutcomeClass::Found, parse(R"({"outcome":"found"})"));
  EXPECT_EQ(text_of(cell), R"({"a":1,"_korvell_outcome":"found","_korvell_result":{"outcome":"found"}})");
  EXPECT_EQ(row_count_text(0), "No results");
  EXPECT_EQ(row_count_text(1), "1 row");
  EXPECT_EQ(row_count_text(1000), "1,000 rows");
  EXPECT_EQ(group_thousands(999), "999");
}

}  // namespace
}  // namespace korvell::connector_kit
