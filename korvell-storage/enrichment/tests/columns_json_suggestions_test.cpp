#include <gtest/gtest.h>

#include "platform/json/read.hpp"
#include "platform/json/write.hpp"
#include "storage/enrichment/columns/json_lookup_suggestions.hpp"
#include "views_store_fixture.hpp"

namespace korvell::storage {
namespace {

namespace json = platform::json;

class LookupSuggestionTest : public testing::WorkspaceFixture {
 protected:
  void SetUp() override {
    WorkspaceFixture::SetUp();
    add_field("f_json", "Payload", model::FieldType::Json{});
  }
  void rows(int n, const std::function<std::string(int)>& document) {
    for (int i = 0; i < n; ++i) {
      add_record("r" + std::to_string(100 + i), {{"f_json", json::write(json::Value(document(i)))}});
    }
  }
  std::vector<LookupSuggestion> suggest() {
    auto result = recommend_lookup_paths(store(), table_id_, std::nullopt);
    EXPECT_TRUE(result.has_value()) << result.error().message();
    return result.value_or(std::vector<LookupSuggestion>{});
  }
};

TEST(LookupLabelTest, LastSegmentsAsWords) {
  struct Case {
    std::string path;
    std::size_t n;
    std::string label;
  };
  const std::vector<Case> cases = {
      {"/email", 1, "Email"},
      {"/company/name", 2, "Company Name"},
      {"/items/0/name", 1, "Name"},
      {"/items/0/name", 2, "Items Name"},
      {"/person/linkedin_id", 1, "Linkedin ID"},
      {"/jobTitle", 1, "Job Title"},
  };
  for (const auto& c : cases) EXPECT_EQ(lookup_label_for_path(c.path, c.n), c.label) << c.path;
}

TEST_F(LookupSuggestionTest, CommonPathsFirstAndRareOnesLeftOut) {
  rows(50, [](int i) {
    std::string doc = R"({"email":"p)" + std::to_string(i) + R"(@x.com")";
    if (i % 2 == 0) doc += R"(,"company":{"name":"Acme"})";
    if (i < 24) doc += R"(,"rare":1)";
    doc += R"(,"_korvell":{"status":"ok"},"items":[{"sku":"a"}]})";
    return doc;
  });
  auto suggestions = suggest();
  std::vector<std::string> paths;
  for (const auto& s : suggestions) paths.push_back(s.json_path);
  EXPECT_EQ(paths, (std::vector<std::string>{"/email", "/items/0/sku", "/company/name"}));
  // The table already has a field labelled Name.
  EXPECT_EQ(suggestions[2].label, "Company Name");
  EXPECT_EQ(suggestions[0].label, "Email");
  auto coverage = sampled_json_paths("f_json", {});
  EXPECT_TRUE(coverage.empty());
}

TEST_F(LookupSuggestionTest, RepeatedLabelsTakeTwoSegments) {
  rows(4, [](int) { return std::string(R"({"company":{"name":"Acme"},"person":{"name":"Ann"}})"); });
  auto suggestions = suggest();
  ASSERT_EQ(suggestions.size(), 2u);
  EXPECT_EQ(suggestions[0].label, "Company Name");
  EXPECT_EQ(suggestions[1].label, "Person Name");
}

TEST_F(LookupSuggestionTest, ExistingLookupsAreNotProposedAgain) {
  rows(3, [](int) { return std::string(R"({"email":"a@x.com","city":"Oslo"})"); });
  model::FormulaDefinition lookup;
  lookup.expression = R"(JSON_LOOKUP({f_json}, "/email"))";
  lookup.referenced_field_ids = {"f_json"};
  add_field("f_email", "Email", model::FieldType::Formula{lookup});
  auto suggestions = suggest();
  ASSERT_EQ(suggestions.size(), 1u);
  EXPECT_EQ(suggestions[0].json_path, "/city");
}

TEST_F(LookupSuggestionTest, SourceResolution) {
  add_field("f_json2", "Extra", model::FieldType::Json{});
  auto ambiguous = recommend_lookup_paths(store(), table_id_, std::nullopt);
  ASSERT_FALSE(ambiguous.has_value());
  EXPECT_EQ(ambiguous.error(), (ModelError::UnresolvedName{"source_field_id", {"Payload", "Extra"}}));
  EXPECT_TRUE(recommend_lookup_paths(store(), table_id_, std::string("Extra")).has_value());
  EXPECT_EQ(recommend_lookup_paths(store(), table_id_, std::string("Nope")).error(),
            (ModelError::UnresolvedName{"Nope", {"Payload", "Extra"}}));
  EXPECT_EQ(recommend_lookup_paths(store(), "bad-id", std::nullopt).error(), ModelError::InvalidValue{"table"});
  EXPECT_EQ(recommend_lookup_paths(store(), "table_none", std::nullopt).error(), ModelError::InvalidValue{"table"});
}

TEST(LookupRequestTest, RequestsResolveToSampledPaths) {
  std::vector<std::pair<std::string, json::Value>> sampled = {
      {"r1", json::parse(R"({"email":null,"company":{"name":"Acme"},"person":{"name":"Ann"}})").value()},
      {"r2", json::parse(R"({"email":"b@x.com"})").value()},
  };
  std::vector<SampledPath> shape = {{"/email", "string", 1},
                                    {"/company/name", "string", 0.5},
                                    {"/person/name", "string", 0.5},
                                    {"/ghost", "string", 0}};
  std::vector<LookupRequest> requests = {
      {"Company", std::string("company.name")},
      {"Bad", std::string("/a/../b")},
      {"E-mail", std::nullopt},
      {"Name", std::nullopt},
      {"Person name", std::nullopt},
      {"Ghost", std::nullopt},
      {"Zzz", std::nullopt},
  };
  auto outcomes = match_lookup_requests(requests, shape, sampled, std::nullopt, "t1", "f_json");
  ASSERT_EQ(outcomes.size(), requests.size());
  auto resolved = [&](std::size_t i) { return std::get_if<LookupRequestOutcome::Resolved>(&outcomes[i].outcome); };
  auto unresolved = [&](std::size_t i) { return std::get_if<LookupRequestOutcome::Unresolved>(&outcomes[i].outcome); };
  ASSERT_NE(resolved(0), nullptr);
  EXPECT_EQ(resolved(0)->json_path, "/company/name");
  EXPECT_EQ(resolved(0)->sample_record_id, "r1");
  EXPECT_NE(std::get_if<ModelError>(&outcomes[1].outcome), nullptr);
  ASSERT_NE(resolved(2), nullptr);
  EXPECT_EQ(resolved(2)->json_path, "/email");
  EXPECT_EQ(resolved(2)->sample_record_id, "r2");  // the first row holds null there
  ASSERT_NE(unresolved(3), nullptr);
  EXPECT_EQ(unresolved(3)->candidates, (std::vector<std::string>{"/company/name", "/person/name"}));
  ASSERT_NE(resolved(4), nullptr);
  EXPECT_EQ(resolved(4)->json_path, "/person/name");
  ASSERT_NE(unresolved(5), nullptr);
  EXPECT_TRUE(unresolved(5)->candidates.empty());
  ASSERT_NE(unresolved(6), nullptr);
  EXPECT_EQ(unresolved(6)->candidates.size(), 4u);
}

}  // namespace
}  // namespace korvell::storage
