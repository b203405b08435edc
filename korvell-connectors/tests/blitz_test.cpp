// Blitz: search inputs fit their filter trees before any request, the
// published schema comes from the same trees, lookups take only LinkedIn
// addresses, and lookup answers lift the main fields.
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "connector_fixture.hpp"
#include "connectors/ai_answer/ai_answer.hpp"
#include "connectors/blitz/blitz.hpp"
#include "connectors/registry/connector_registry.hpp"

namespace korvell::connectors {
namespace {

using testing::compact;
using testing::error_text;
using testing::json_of;

std::shared_ptr<const connector_kit::DeclaredConnector> blitz_connector() {
  static const auto registry = build_connector_registry(std::nullopt);
  for (const auto& [id, entry] : registry) {
    if (id == "blitz") return entry;
  }
  ADD_FAILURE() << "no blitz";
  return nullptr;
}

std::string body_of(std::string_view method, const std::string& inputs) {
  auto request = blitz_connector()->full_request(method, json_of(inputs));
  if (!request) return error_text(request.error());
  const auto* body = std::get_if<json::Value>(&request->body);
  return body == nullptr ? "-" : compact(*body);
}

std::string texts(int count, std::string_view text = "x") {
  std::string out = "[";
  for (int i = 0; i < count; ++i) out += std::string(i ? "," : "") + "\"" + std::string(text) + "\"";
  return out + "]";
}

struct Case {
  std::string_view method;
  std::string inputs;
  bool fits;
};

TEST(BlitzSearchInput, InputsMustFitTheFilterTree) {
  const Case cases[] = {
      {"find_people", R"({"people": {"job_level": ["VP"]}})", true},
      {"find_people", R"({"people": {"job_level": ["vp"]}})", false},
      {"find_people", R"({"people": {}})", false},
      {"find_people", R"({"people": {"job_title": {"include": )" + texts(50) + "}}}", true},
      {"find_people", R"({"people": {"job_title": {"include": )" + texts(51) + "}}}", false},
      {"find_people", R"({"people": {"job_description": {"exclude": )" + texts(20) + "}}}", true},
      {"find_people", R"({"people": {"job_description": {"exclude": )" + texts(21) + "}}}", false},
      {"find_people", R"({"people": {"job_function": )" + texts(1, std::string(256, 'a')) + "}}", true},
      {"find_people", R"({"people": {"job_function": )" + texts(1, std::string(257, 'a')) + "}}", false},
      {"find_people", R"({"people": {"job_function": )" + texts(1, std::string(255, 'a') + "\\u00e9") + "}}", true},
      {"find_people", R"({"people": {"job_function": [" "]}})", false},
      {"find_people", R"({"people": {"job_function": ["a\tb"]}})", false},
      {"find_people", R"({"people": {"job_function": []}})", false},
      {"find_people", R"({"company": {"employee_count": {"min": 500, "max": 100}}})", false},
      {"find_people", R"({"company": {"employee_count": {"min": 100}}})", true},
      {"find_people", R"({"company": {"name": {"include": ["a"]}}, "max_results": 50})", true},
      {"find_people", R"({"company": {"name": {"include": ["a"]}}, "max_results": 0})", false},
      {"find_people", R"({"company": {"name": {"include": ["a"]}}, "max_results": 51})", false},
      {"find_people", R"({"company": {"name": {"include": ["a"]}}, "max_results": 25.0})", false},
      {"find_people", R"({"company": {"name": {"include": ["a"]}}, "max_results": null})", false},
      {"find_people", R"({"company": {"name": {"include": ["a"]}}, "cursor": null})", true},
      {"find_people", R"({"company": {"name": {"include": ["a"]}}, "cursor": " c"})", false},
      {"find_people", R"({"people": {"seniority": ["x"]}})", false},
      {"find_people", R"({"people": {"job_level": ["VP"]}, "limit": 5})", false},
      {"find_people", R"({"company": {"hq": {"state": {"include": ["CA"]}}}})", false},
      {"company_search", R"({"company": {"hq": {"state": {"include": ["CA"]}}}})", true},
      {"find_people", R"({"company": {"linkedin_url": ["https://linkedin.com/company/a"]}})", true},
      {"company_search", R"({"company": {"linkedin_url": ["https://linkedin.com/company/a"]}})", false},
      {"company_search", R"({"company": {"mx": {"provider": {"include": ["google", "20i"]}}}})", true},
      {"company_search", R"({"company": {"mx": {"provider": {"include": ["gmail"]}}}})", false},
      {"find_people", R"({"max_results": 5})", false},
      {"company_search", R"({"max_results": 5})", false},
      // Fits the tree but its text is over 8,192 bytes.
      {"find_people", R"({"people": {"job_function": )" + texts(50, std::string(200, 'a')) + "}}", false},
  };
  for (const Case& c : cases) {
    const std::string body = body_of(c.method, c.inputs);
    const std::string refusal = "invalid blitz " + std::string(c.method) + " input; use the published input_schema";
    EXPECT_EQ(body != refusal, c.fits) << c.inputs << " -> " << body;
  }
  EXPECT_EQ(body_of("find_people", R"({"people": {"job_level": ["VP"]}, "company": {"type": {"exclude": ["x"]}},
      "max_results": 10, "cursor": "c2"})"),
            R"({"people":{"job_level":["VP"]},"company":{"type":{"exclude":["x"]}},"max_results":10,"cursor":"c2"})");
}

TEST(BlitzSearchInput, ThePublishedSchemaComesFromTheTree) {
  const auto c = blitz_connector();
  auto people = c->published_input_schema("find_people");
  ASSERT_TRUE(people.has_value());
  const json::Value* level = ai::member_at(*people, {"properties", "people", "properties", "job_level"});
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(
      compact(*level),
      R"({"type":"array","items":{"type":"string","minLength":1,"maxLength":256,"enum":["C-Team","VP","Director","Manager","Staff","Other"]},"minItems":1,"maxItems":50})");
  EXPECT_EQ(compact(*people->as_object().find("anyOf")), R"([{"required":["people"]},{"required":["company"]}])");
  EXPECT_TRUE(
      people->as_object().find("description")->as_string().starts_with("Translate the user's criteria into these"));
  auto companies = c->published_input_schema("company_search");
  ASSERT_TRUE(companies.has_value());
  EXPECT_EQ(compact(*companies->as_object().find("required")), R"(["company"])");
  EXPECT_EQ(compact(*companies->as_object().find("properties")->as_object().find("cursor")),
            R"({"type":["string","null"],"minLength":1,"maxLength":1024})");
  EXPECT_FALSE(c->published_input_schema("find_phone").has_value());
}

TEST(BlitzLookups, TakeOnlyLinkedinAddresses) {
  struct AddressCase {
    std::string inputs;
    std::string expected;
  };
  const AddressCase cases[] = {
      {R"({"person_linkedin_url": " HTTPS://WWW.LinkedIn.com/in/Ann "})",
       R"({"person_linkedin_url":"HTTPS://WWW.LinkedIn.com/in/Ann"})"},
      {R"({"person_linkedin_url": "linkedin.com/in/ann"})", R"({"person_linkedin_url":"linkedin.com/in/ann"})"},
      {R"({"person_linkedin_url": "https://www.linkedin.com:443/in/ann"})",
       R"({"person_linkedin_url":"https://www.linkedin.com:443/in/ann"})"},
      {R"({"person_linkedin_url": "ftp://linkedin.com/in/ann"})", "invalid person_linkedin_url"},
      {R"({"person_linkedin_url": "https://me@linkedin.com/in/ann"})", "invalid person_linkedin_url"},
      {R"({"person_linkedin_url": "https://notlinkedin.com/in/ann"})", "invalid person_linkedin_url"},
      {R"({"person_linkedin_url": "https://linkedin.com.evil.test/in/ann"})", "invalid person_linkedin_url"},
      {R"({"person_linkedin_url": "https://linkedin.com:/in/ann"})", "invalid person_linkedin_url"},
      {R"({"person_linkedin_url": "https://linkedin.com:70000/in/ann"})", "invalid person_linkedin_url"},
      {R"({"person_linkedin_url": "https://linkedin.com/in/a\tb"})", "invalid person_linkedin_url"},
      {R"({"person_linkedin_url": "https://linkedin.com/in/)" + std::string(2'025, 'a') + "\"}",
       "invalid person_linkedin_url"},
      {R"({"person_linkedin_url": 5})", "invalid person_linkedin_url"},
  };
  for (const AddressCase& c : cases) EXPECT_EQ(body_of("find_phone", c.inputs), c.expected) << c.inputs;
  EXPECT_EQ(body_of("company_enrichment", R"({"company_linkedin_url": "https://x.test"})"),
            "invalid company_linkedin_url");
}

TEST(BlitzLookups, AnswersBecomeRecordsWithTheMainFieldsLifted) {
  struct AnswerCase {
    std::string_view method;
    std::string_view answer;
    std::string expected;
  };
  const AnswerCase cases[] = {
      {"find_work_email", R"({"found": "yes", "email": " a@b.test ", "extra": 1})",
       R"({"provider":"blitz","operation":"find_work_email","found":false,"email":" a@b.test "})"},
      {"find_work_email", R"([1])", R"({"provider":"blitz","operation":"find_work_email","found":false})"},
      {"find_phone", R"({"phone": "   ", "found": true, "x": 1})",
       R"({"operation":"find_phone","found":true,"x":1,"provider":"blitz"})"},
      {"find_phone", R"({"phone": null})", R"({"found":false,"provider":"blitz","operation":"find_phone"})"},
      {"find_phone", R"({"phone": "+1 555"})",
       R"({"phone":"+1 555","provider":"blitz","operation":"find_phone","found":false})"},
      {"person_enrichment",
       R"({"headline": "kept", "person": {"full_name": 7, "headline": " ", "location": {"city": "Oslo"},
           "experiences": [{"job_title": "past"}, {"job_title": "old"}, {"job_title": "now", "job_is_current": true}]}})",
       R"({"headline":"kept","person":{"full_name":7,"headline":" ","location":{"city":"Oslo"},"experiences":[{"job_title":"past"},{"job_title":"old"},{"job_title":"now","job_is_current":true}]},"provider":"blitz","operation":"person_enrichment","found":false,"full_name":7,"city":"Oslo","job_title":"now"})"},
      {"person_enrichment",
       R"({"found": true, "person": {"experiences": [{"job_title": "first"}, {"job_title": "second"}]}})",
       R"({"found":true,"person":{"experiences":[{"job_title":"first"},{"job_title":"second"}]},"provider":"blitz","operation":"person_enrichment","job_title":"first"})"},
      {"company_enrichment", R"({"company": {"name": "Acme", "hq": {"city": "Rome"}, "size": null}})",
       R"({"company":{"name":"Acme","hq":{"city":"Rome"},"size":null},"provider":"blitz","operation":"company_enrichment","found":false,"name":"Acme","city":"Rome"})"},
  };
  for (const AnswerCase& c : cases) {
    auto record = blitz_connector()->result_from_answer(c.method, 200, json_of(c.answer));
    EXPECT_EQ(record ? compact(*record) : error_text(record.error()), c.expected) << c.answer;
  }
}

}  // namespace
}  // namespace korvell::connectors
