#include <map>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "connector_fixture.hpp"
#include "connectors/aiark/aiark.hpp"
#include "connectors/apify/apify.hpp"
#include "connectors/leadmagic/leadmagic.hpp"
#include "connectors/registry/connector_registry.hpp"
#include "connectors/spider/spider.hpp"
#include "connectors/zenrows/zenrows.hpp"

namespace korvell::connectors {
namespace {

using connector_kit::ProviderErrorClass;
using testing::compact;
using testing::error_text;
using testing::json_of;

std::shared_ptr<const connector_kit::DeclaredConnector> connector(std::string_view provider) {
  static const auto registry = build_connector_registry(std::nullopt);
  for (const auto& [id, entry] : registry) {
    if (id == provider) return entry;
  }
  ADD_FAILURE() << "no connector " << provider;
  return nullptr;
}

// The full build of a call as "<url> <body>", or the refusal's text; the dry
// build must agree with it about success.
std::string built(std::string_view provider, std::string_view method, std::string_view inputs) {
  const auto c = connector(provider);
  const json::Value values = json_of(inputs);
  auto request = c->full_request(method, values);
  auto dry = c->build_request(method, values);
  if (!request) {
    EXPECT_FALSE(dry.has_value()) << inputs;
    return error_text(request.error());
  }
  EXPECT_TRUE(dry.has_value()) << inputs << ": " << (dry ? "" : error_text(dry.error()));
  const auto* body = std::get_if<json::Value>(&request->body);
  return std::string(request->url.view()) + " " + (body == nullptr ? "-" : compact(*body));
}

std::string answered(std::string_view provider, std::string_view method, std::string_view answer,
                     std::uint16_t status = 200) {
  auto record = connector(provider)->result_from_answer(method, status, json_of(answer));
  return record ? compact(*record) : error_text(record.error());
}

struct Case {
  std::string_view inputs;
  std::string expected;
};

TEST(SpiderHooks, BodiesFromThePageAddressAndTheFetchOptions) {
  const std::string url = "https://api.spider.cloud/scrape ";
  const Case cases[] = {
      {R"({"url": " https://example.com/a "})", url + R"({"url":"https://example.com/a","return_format":"markdown"})"},
      {R"({"url": "https://example.com", "request": "smart", "proxy": "isp", "return_format": "commonmark"})",
       url + R"({"url":"https://example.com","proxy":"isp","return_format":"commonmark"})"},
      {R"({"url": "https://example.com", "request": "SmartMode", "return_format": 3})",
       url + R"({"url":"https://example.com","request":"SmartMode","return_format":"markdown"})"},
      {R"({"url": "https://example.com", "request": "  ", "proxy": ""})",
       url + R"({"url":"https://example.com","return_format":"markdown"})"},
      {R"({"url": "https://example.com", "request": "Smart"})", "invalid request"},
      {R"({"url": "https://example.com", "request": "Chrome"})", "invalid request"},
      {R"({"url": "https://example.com", "proxy": "datacenter"})", "invalid proxy"},
      {R"({"url": "https://example.com", "return_format": "Markdown"})", "invalid return_format"},
      {R"({"url": "   "})", "invalid url"},
      {R"({"url": "https://example.com/?q=1", "request": "bad"})", "invalid custom http endpoint"},
      {R"({"url": "http://example.com"})", "invalid custom http endpoint"},
      {R"({"url": "https://10.0.0.1/"})", "invalid custom http endpoint"},
  };
  for (const Case& c : cases) EXPECT_EQ(built("spider", "scrape", c.inputs), c.expected) << c.inputs;
}

TEST(SpiderHooks, OnlyTheFirstPageOfAnAnswerIsRead) {
  const std::string refused = "provider_invalid_success_body";
  const std::string long_text = std::string(49'999, 'a') + "\u00e9";  // 50,001 bytes
  const Case cases[] = {
      {"[]", refused},
      {R"({"content": "x"})", refused},
      {"null", refused},
      {R"([{"error": "   ", "status": 200, "url": "https://e.com", "content": "hi"}])",
       R"({"url":"https://e.com","status":200,"content":"hi"})"},
      {R"([{"error": "timeout", "status": 200}])", refused},
      {R"([{"error": {"x": 1}, "content": "c"}])", R"({"content":"c"})"},
      {R"([{"status": 404}])", refused},
      {R"([{"status": "404"}])", R"({"content":""})"},
      {R"([{"status": 299}])", R"({"status":299,"content":""})"},
      {R"([{"status": 300}])", refused},
      {R"([{"status": 199}])", refused},
      {R"([{"content": "a"}, {"error": "boom"}])", R"({"content":"a"})"},
      {R"(["page"])", R"({"content":""})"},
  };
  for (const Case& c : cases) EXPECT_EQ(answered("spider", "scrape", c.inputs), c.expected) << c.inputs;
  auto record = spider_answer(json_of("[{\"content\": \"" + long_text + "\"}]"));
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->as_object().find("content")->as_string().size(), 49'999u);
}

TEST(ZenRowsHooks, RefusesWhatItsOptionRulesForbidBeforeSending) {
  const std::string scrape = "https://api.zenrows.com/v1/?url=https%3A%2F%2Fexample.com";
  const std::string fixed = "&css_extractor=%7B%22title%22%3A%22title%22%2C%22content%22%3A%22body%22%7D -";
  const Case cases[] = {
      {R"({"url": "https://example.com"})", scrape + fixed},
      {R"({"url": "https://example.com", "adaptive": true, "js_render": false})", scrape + "&mode=auto" + fixed},
      {R"({"url": "https://example.com", "premium_proxy": "TRUE", "proxy_country": "de"})",
       scrape + "&premium_proxy=true&proxy_country=de" + fixed},
      {R"({"url": "https://example.com", "wait": null, "proxy_country": " "})", scrape + fixed},
      {R"({"url": "https://example.com", "adaptive": "true", "js_render": "TRUE"})", "invalid adaptive"},
      {R"({"url": "https://example.com", "proxy_country": "de"})", "invalid proxy_country"},
      {R"({"url": "https://example.com", "premium_proxy": true, "proxy_country": "DE"})", "invalid proxy_country"},
      {R"({"url": "https://example.com", "premium_proxy": true, "proxy_country": "deu"})", "invalid proxy_country"},
      {R"({"url": "https://example.com", "wait_for": ".x"})", "invalid wait"},
      {R"({"url": "https://example.com", "wait": 0})", "invalid wait"},
      {R"({"url": "https://example.com#top"})", "invalid custom http endpoint"},
      {R"({"url": "https://user@example.com"})", "invalid custom http endpoint"},
      {R"({"url": "https://127.0.0.1"})", "invalid custom http endpoint"},
      {R"({"url": "https://1.2.3"})", "invalid custom http endpoint"},
      {R"({"url": "https://intranet"})", "invalid custom http endpoint"},
  };
  for (const Case& c : cases) EXPECT_EQ(built("zenrows", "scrape", c.inputs), c.expected) << c.inputs;
}

TEST(ZenRowsHooks, SelectorsAndDataTypesAreWellFormed) {
  const auto check = [](std::string_view method, std::string_view key, std::string text) {
    json::Object inputs;
    inputs.append("url", "https://example.com");
    inputs.append(std::string(key), std::move(text));
    auto checked = check_zenrows_input(method, json::Value(std::move(inputs)));
    return checked ? std::string("ok") : error_text(checked.error());
  };
  const std::string padded = "{\"a\": \"" + std::string(3'991, 'x') + "\"}";  // 4,000 bytes
  EXPECT_EQ(check("extract_css", "css_extractor", " " + padded + " "), "ok");
  EXPECT_EQ(check("extract_css", "css_extractor", padded + std::string(1, ' ') + "x"), "invalid css_extractor");
  for (std::string refused : {"{}", "[]", R"({"a": 1})", "not json", R"({" ": "h1"})"}) {
    EXPECT_EQ(check("extract_css", "css_extractor", refused), "invalid css_extractor") << refused;
  }
  EXPECT_EQ(check("page_data", "outputs", "*"), "ok");
  EXPECT_EQ(check("page_data", "outputs", "emails, phone_numbers"), "ok");
  for (std::string refused : {"emails,", "Emails", "emails,*", "", "colors"}) {
    EXPECT_EQ(check("page_data", "outputs", refused), "invalid outputs") << refused;
  }
}

TEST(ZenRowsHooks, AScrapeKeepsTheTextAndTheTrimmedTitle) {
  EXPECT_EQ(answered("zenrows", "scrape", R"({"content": "text", "title": "  Home  "})"),
            R"({"content":"text","title":"Home"})");
  EXPECT_EQ(answered("zenrows", "scrape", R"({"title": 7})"), R"({"content":""})");
  const auto long_record = zenrows_scrape_record(json_of("{\"content\": \"" + std::string(50'001, 'a') + "\"}"));
  EXPECT_EQ(long_record.as_object().find("content")->as_string().size(), 50'000u);
  // The other methods keep the declared extraction.
  EXPECT_NE(answered("zenrows", "page_data", R"({"emails": ["a@b.test"]})").find("\"provider\":\"zenrows\""),
            std::string::npos);
}

TEST(ExaHooks, BodiesOfTheThreeMethods) {
  const Case contents[] = {
      {R"({"url": "example.com/about"})", R"({"urls":["https://example.com/about"],"text":{"maxCharacters":20000}})"},
      {R"({"url": "https://example.com:8443/x", "maxCharacters": 80000, "subpages": 25, "maxAgeHours": -1,
           "summaryQuery": " who ", "subpageTarget": "team, about,,"})",
       R"({"urls":["https://example.com:8443/x"],"text":{"maxCharacters":50000},"summary":{"query":"who"},"subpages":10,"subpageTarget":["team","about"],"maxAgeHours":-1})"},
      {R"({"url": "https://example.com", "subpages": 0, "maxAgeHours": 720})",
       R"({"urls":["https://example.com"],"text":{"maxCharacters":20000},"subpages":0,"maxAgeHours":720})"},
      {R"({"url": "https://example.com", "maxCharacters": 0})", "invalid maxCharacters"},
      {R"({"url": "https://example.com", "maxAgeHours": 721})", "invalid maxAgeHours"},
      {R"({"url": "https://example.com", "subpageTarget": ["a", 1]})", "invalid subpageTarget"},
      {R"({"url": "ftp://example.com"})", "invalid url"},
      {R"({"url": "https://localhost"})", "invalid url"},
      {R"({"url": "https://a@example.com"})", "invalid url"},
      {R"({"url": "https://exa mple.com"})", "invalid url"},
      // The crawler fetches the page: plain http and private addresses stay home.
      {R"({"url": "http://example.com"})", "invalid custom http endpoint"},
      {R"({"url": "https://192.168.1.1/admin"})", "invalid custom http endpoint"},
  };
  for (const Case& c : contents) {
    const std::string got = built("exa", "contents", c.inputs);
    EXPECT_EQ(got.starts_with("https://") ? got.substr(got.find(' ') + 1) : got, c.expected) << c.inputs;
  }
  const Case search[] = {
      {R"({"query": " news ", "moderation": "TRUE", "userLocation": " de "})",
       R"({"query":"news","numResults":10,"userLocation":"DE","moderation":true})"},
      {R"({"query": "q", "numResults": 250, "type": "instant", "includeDomains": "a.com\nb.com", "category": " "})",
       R"({"query":"q","type":"instant","numResults":100,"includeDomains":["a.com","b.com"]})"},
      {R"({"query": "q", "numResults": 5.0})", "invalid numResults"},
      {R"({"query": "q", "type": "Auto"})", "invalid type"},
      {R"({"query": "q", "moderation": "no"})", "invalid moderation"},
      {R"({"query": "q", "userLocation": "d1"})", "invalid userLocation"},
      {R"({"query": "  "})", "invalid query"},
  };
  for (const Case& c : search) {
    const std::string got = built("exa", "search", c.inputs);
    EXPECT_EQ(got.starts_with("https://") ? got.substr(got.find(' ') + 1) : got, c.expected) << c.inputs;
  }
  const Case answer[] = {
      {R"({"query": "why", "model": "exa-pro ", "schema": "{\"type\": \"object\"}"})",
       R"({"query":"why","model":"exa-pro","outputSchema":{"type":"object"}})"},
      {R"({"query": "why", "schema": null, "outputSchema": {"a": 1}})", R"({"query":"why","outputSchema":{"a":1}})"},
      {R"({"query": "why", "schema": []})", "invalid schema"},
      {R"({"query": "why", "model": "gpt"})", "invalid model"},
  };
  for (const Case& c : answer) {
    const std::string got = built("exa", "answer", c.inputs);
    EXPECT_EQ(got.starts_with("https://") ? got.substr(got.find(' ') + 1) : got, c.expected) << c.inputs;
  }
}

TEST(ExaHooks, AnswersAreShapedBeforeTheRulesRead) {
  EXPECT_EQ(answered("exa", "answer", R"({"answer": "42", "citations": [{"url": "https://a.test"}]})"),
            R"({"answer":"42","sources":["https://a.test"]})");
  EXPECT_EQ(answered("exa", "search", "[]"), "invalid exa response");
  const auto exa = connector("exa");
  auto record = exa->result_from_answer("contents", 200, json_of(R"({"statuses": [{"status": "error", "id":
      "https://a.test", "error": {"tag": "CRAWL_NOT_FOUND"}}]})"));
  ASSERT_TRUE(record.has_value());
  EXPECT_TRUE(exa->answer_outcome("contents", *record));
}

TEST(ApifyHooks, RunsAreBoundedBeforeTheyStart) {
  const auto check = [](std::string_view inputs) {
    auto checked = check_apify_input("maps_search", json_of(inputs));
    return checked ? std::string("ok") : error_text(checked.error());
  };
  const Case maps[] = {
      {R"({"search_terms": "cafe, ,bar", "max_places": " 50 "})", "ok"},
      {R"({"search_terms": ["cafe", 3], "max_places": 50.0})", "ok"},
      {R"({"search_terms": "a,b,c,d", "max_places": 1})", "invalid search_terms"},
      {R"({"search_terms": [], "max_places": 1})", "invalid search_terms"},
      {R"({"search_terms": [" "], "max_places": 1})", "invalid search_terms"},
      {R"({"search_terms": "a", "max_places": 51})", "invalid max_places"},
      {R"({"search_terms": "a", "max_places": 2.5})", "invalid max_places"},
      {R"({"search_terms": "a", "max_places": true})", "invalid max_places"},
      {R"({"search_terms": "a", "max_places": " "})", "invalid max_places"},
      {R"({"search_terms": "a"})", "invalid max_places"},
  };
  for (const Case& c : maps) EXPECT_EQ(check(c.inputs), c.expected) << c.inputs;

  const std::string url = "https://api.apify.com/v2/acts/vdrmota~contact-info-scraper/run-sync-get-dataset-items ";
  EXPECT_EQ(built("apify", "website_contacts", R"({"website": " example.com "})"),
            url + R"({"startUrls":[{"url":"https://example.com"}],"maxRequestsPerStartUrl":5,"maxRequests":5,)"
                  R"("maxDepth":1,"sameDomain":true,"mergeContacts":true,"considerChildFrames":false,)"
                  R"("proxyConfig":{"useApifyProxy":true}})");
  EXPECT_NE(built("apify", "website_contacts", R"({"website": "https://example.com", "max_pages": 20})")
                .find("\"maxRequests\":20"),
            std::string::npos);
  for (const Case& c : std::initializer_list<Case>{
           {R"({"website": "exa mple.com"})", "invalid website"},
           {R"({})", "invalid website"},
           {R"({"website": "example.com", "max_pages": 21})", "invalid max_pages"},
           {R"({"website": "example.com", "max_pages": 0})", "invalid max_pages"},
           {R"({"website": "http://example.com"})", "invalid custom http endpoint"},
           {R"({"website": "https://169.254.169.254/latest"})", "invalid custom http endpoint"},
       }) {
    EXPECT_EQ(built("apify", "website_contacts", c.inputs), c.expected) << c.inputs;
  }
}

TEST(ApifyHooks, ALostRunAndApifysOwnMessage) {
  const auto apify = connector("apify");
  const json::Value failed = json_of(R"({"error": {"type": "run-failed", "message": "  The run failed.  "}})");
  EXPECT_EQ(apify->declared_error_class(408, &failed), ProviderErrorClass::ProviderResponseLost);
  EXPECT_EQ(apify->declared_error_class(400, &failed), ProviderErrorClass::ProviderError);
  EXPECT_EQ(apify->declared_error_class(std::nullopt, nullptr), ProviderErrorClass::ProviderUnavailable);
  EXPECT_EQ(apify->error_message_from_answer(400, failed), "The run failed.");
  EXPECT_EQ(apify->error_message_from_answer(404, failed), std::nullopt);
  EXPECT_EQ(apify->error_message_from_answer(400, json_of(R"({"error": {"message": 3}})")), std::nullopt);
}

TEST(AiArkHooks, SearchBodiesWithinTheTenThousandRows) {
  const std::string people = "https://api.ai-ark.com/api/developer-portal/v1/people ";
  const std::string companies = "https://api.ai-ark.com/api/developer-portal/v1/companies ";
  const Case people_cases[] = {
      {R"({"account": {"industry": ["x"]}})", people + R"({"account":{"industry":["x"]},"page":0,"size":100})"},
      {R"({"contact": {}, "account": {}})", "invalid contact"},
      {R"({"contact": []})", "invalid aiark search input"},
      {R"({"contact": "x"})", "invalid aiark search input"},
      {R"({"account": {"a": 1}, "page": 100, "size": 100})", people + R"({"account":{"a":1},"page":99,"size":100})"},
      {R"({"account": {"a": 1}, "page": 101, "size": 100})", "invalid aiark search input"},
      {R"({"account": {"a": 1}, "page": 2, "size": 5000})", people + R"({"account":{"a":1},"page":1,"size":100})"},
      {R"({"account": {"a": 1}, "size": 2.0})", people + R"({"account":{"a":1},"page":0,"size":2})"},
      {R"({"account": {"a": 1}, "size": 2.5})", "invalid aiark search input"},
      {R"({"account": {"a": 1}, "size": " "})", "invalid aiark search input"},
      {R"({"account": {"a": 1}, "size": 0})", "invalid aiark search input"},
      {R"({"account": {"a": 1}, "page": -1})", "invalid aiark search input"},
  };
  for (const Case& c : people_cases) EXPECT_EQ(built("aiark", "search_people", c.inputs), c.expected) << c.inputs;
  const Case company_cases[] = {
      {R"({"lookalikeDomains": ["a.com", "b.com", "c.com", "d.com", " e.com"]})",
       companies + R"({"lookalikeDomains":["a.com","b.com","c.com","d.com"," e.com"],"page":0,"size":100})"},
      {R"({"lookalikeDomains": ["a", "b", "c", "d", "e", "f"]})", "invalid aiark search input"},
      {R"({"lookalikeDomains": ["a", " "]})", "invalid aiark search input"},
      {R"({"lookalikeDomains": {"a": 1}})", "invalid aiark search input"},
      {R"({"account": {}})", "invalid account"},
  };
  for (const Case& c : company_cases) {
    EXPECT_EQ(built("aiark", "search_companies", c.inputs), c.expected) << c.inputs;
  }
  const std::string huge = "{\"account\": {\"a\": \"" + std::string(33'000, 'x') + "\"}}";
  EXPECT_EQ(built("aiark", "search_people", huge), "invalid aiark search input");
}

TEST(AiArkHooks, PagingStopsBeforeTheLimitAndAPlanWithoutApiAccessIsNamed) {
  using connector_kit::Pagination;
  const auto aiark = connector("aiark");
  const auto next = [&](std::string_view answer) {
    auto token = aiark->next_page_token(Pagination::Page, connector_kit::PageNumber{3}, json_of(answer));
    if (!token) return error_text(token.error());
    return std::holds_alternative<connector_kit::EndOfList>(*token) ? std::string("end") : std::string("next");
  };
  EXPECT_EQ(next(R"({"content": [1], "last": true})"), "end");
  EXPECT_EQ(next(R"({"content": [1], "empty": true})"), "end");
  EXPECT_EQ(next(R"({"content": [1], "last": "true"})"), "next");
  EXPECT_EQ(next(R"({"content": [1], "number": 98, "size": 100})"), "next");
  EXPECT_EQ(next(R"({"content": [1], "number": 99, "size": 100})"), "end");
  EXPECT_EQ(next(R"({"content": [1], "number": "99", "size": 100})"), "next");

  const std::string sentence = "API access is not included in your plan";
  EXPECT_EQ(aiark->error_class_from_answer(403, json_of("{\"message\": \" " + sentence + " \"}")),
            "plan_without_api_access");
  EXPECT_EQ(aiark->error_class_from_answer(403, json_of("{\"error\": \"" + sentence + "\"}")),
            "plan_without_api_access");
  EXPECT_EQ(aiark->error_class_from_answer(401, json_of("{\"message\": \"" + sentence + "\"}")), std::nullopt);
  EXPECT_EQ(aiark->error_class_from_answer(403, json_of(R"({"message": "no"})")), std::nullopt);
  const json::Value any = json_of("{}");
  EXPECT_EQ(aiark->declared_error_class(501, &any), ProviderErrorClass::InvalidInput);
}

TEST(LeadMagicHooks, ValidationErrorsNameTheirReasonAndDetail) {
  const std::string missing =
      "Add a company domain or company_name so Email Finder can resolve the address. If you only have the B2B "
      "profile URL, use /v1/people/b2b-profile-to-email to get the work email directly.";
  ASSERT_EQ(missing.size(), 183u);
  struct ErrorCase {
    std::uint16_t status;
    std::string body;
    std::optional<std::string> reason;
    std::optional<std::string> detail;
  };
  const ErrorCase cases[] = {
      {400, R"({"code": "validation_error"})", "provider_validation", std::nullopt},
      {400, R"({"code": "validation_error", "detail": "  Bad email.  "})", "provider_validation", "Bad email."},
      {400, "{\"code\": \"validation_error\", \"detail\": \"" + missing + "\"}", "input_missing", missing},
      {400, "{\"code\": \"validation_error\", \"detail\": \"" + missing + " \"}", "provider_validation", missing},
      {422, R"({"code": "validation_error", "detail": "x"})", std::nullopt, std::nullopt},
      {400, R"({"code": "Validation_Error", "detail": "x"})", std::nullopt, std::nullopt},
      {400, R"({"code": "validation_error", "detail": "   "})", "provider_validation", std::nullopt},
  };
  const auto leadmagic = connector("leadmagic");
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(leadmagic->error_class_from_answer(c.status, json_of(c.body)), c.reason);
    EXPECT_EQ(leadmagic->error_message_from_answer(c.status, json_of(c.body)), c.detail);
  }
  for (std::string_view other : {"findymail", "millionverifier", "reoon", "bounceban"}) {
    EXPECT_EQ(connector(other)->error_class_from_answer(400, json_of(cases[0].body)), std::nullopt);
    EXPECT_EQ(error_text(connector(other)->instance_connection("x").error()), "invalid provider takes no connection");
  }
}

TEST(IcypeasHooks, BodiesAnswersAndErrorClasses) {
  const std::string finder = "https://app.icypeas.com/api/sync/email-search ";
  EXPECT_EQ(built("icypeas", "email_finder", R"({"lastname": " Doe ", "domain_or_company": "acme.com"})"),
            finder + R"({"firstname":"","lastname":"Doe","domainOrCompany":"acme.com"})");
  EXPECT_EQ(connector("icypeas")
                ->full_request("email_finder", json_of(R"({"domain_or_company": "acme.com"})"))
                .error()
                .to_string(),
            "invalid firstname");
  EXPECT_EQ(built("icypeas", "email_validation", R"({"email": "a@b.test"})"),
            "https://app.icypeas.com/api/sync/email-verification {\"email\":\"a@b.test\"}");

  const std::string refused = "invalid icypeas response";
  EXPECT_NE(answered("icypeas", "email_finder", R"({"status": "FOUND", "emails": [{"email": "a@b.test"}]})"), refused);
  EXPECT_EQ(answered("icypeas", "email_finder", R"({"status": "FOUND", "emails": [{"email": "  "}]})"), refused);
  EXPECT_NE(answered("icypeas", "email_finder", R"({"status": "NOT_FOUND"})"), refused);
  EXPECT_EQ(answered("icypeas", "email_finder", R"({"status": "NOT_FOUND", "success": false})"), refused);
  EXPECT_EQ(answered("icypeas", "email_finder", R"({"status": "IN_PROGRESS"})"), refused);
  EXPECT_EQ(answered("icypeas", "email_finder", R"({"status": "found"})"), refused);
  EXPECT_EQ(answered("icypeas", "email_finder", R"({"status": "NOT_FOUND"})", 404), refused);
  EXPECT_NE(answered("icypeas", "reverse_email_lookup", R"({"status": "FOUND", "results": "", "result": "x"})"),
            refused);
  EXPECT_EQ(answered("icypeas", "reverse_email_lookup", "[]"), refused);

  const auto icypeas = connector("icypeas");
  const json::Value validation = json_of(R"({"success": false, "validationErrors": null, "status": "FOUND"})");
  const json::Value running = json_of(R"({"status": "IN_PROGRESS"})");
  const json::Value funds = json_of(R"({"status": "INSUFFICIENT_FUNDS"})");
  EXPECT_EQ(icypeas->declared_error_class(400, &validation), ProviderErrorClass::InvalidInput);
  EXPECT_EQ(icypeas->declared_error_class(200, &running), ProviderErrorClass::ProviderUnavailable);
  EXPECT_EQ(icypeas->declared_error_class(500, &funds), ProviderErrorClass::PaymentRequired);
  EXPECT_EQ(icypeas->declared_error_class(402, nullptr), ProviderErrorClass::PaymentRequired);
  EXPECT_EQ(icypeas->declared_error_class(std::nullopt, nullptr), ProviderErrorClass::ProviderUnavailable);
}

TEST(ProspeoHooks, BodiesAnswersAndErrorClasses) {
  const std::string person = "https://api.prospeo.io/enrich-person ";
  EXPECT_EQ(built("prospeo", "enrich_person",
                  R"({"full_name": " Jane Doe ", "company_name": "Acme", "enrich_mobile": "TRUE"})"),
            person + R"({"only_verified_email":false,"enrich_mobile":true,"data":{"full_name":"Jane Doe",)"
                     R"("company_name":"Acme"}})");
  EXPECT_EQ(built("prospeo", "enrich_person_email", R"({"email": "a@b.test", "only_verified_mobile": false})"),
            person + R"({"only_verified_email":false,"enrich_mobile":false,"data":{"email":"a@b.test"},)"
                     R"("only_verified_mobile":false})");
  EXPECT_EQ(built("prospeo", "enrich_company", R"({"company_website": "acme.com"})"),
            "https://api.prospeo.io/enrich-company {\"data\":{\"company_website\":\"acme.com\"}}");
  EXPECT_EQ(built("prospeo", "enrich_person_linkedin", "{}"), "invalid linkedin_url");

  const std::string refused = "invalid prospeo response";
  EXPECT_EQ(answered("prospeo", "enrich_person", R"({"error": false, "person": {"email": "a@b.test"}})"), refused);
  EXPECT_NE(answered("prospeo", "enrich_person", R"({"error": false, "person": {"email": {"email": "a@b.test"}}})"),
            refused);
  EXPECT_NE(answered("prospeo", "enrich_person", R"({"error": true, "error_code": "NO_MATCH"})"), refused);
  EXPECT_EQ(answered("prospeo", "enrich_person", R"({"error": false, "error_code": "NO_MATCH"})"), refused);
  EXPECT_EQ(answered("prospeo", "enrich_company", R"({"error": false, "person": {}})"), refused);

  const auto prospeo = connector("prospeo");
  const json::Value bad_key = json_of(R"({"error_code": "INVALID_API_KEY"})");
  const json::Value other = json_of(R"({"error_code": "SOMETHING"})");
  EXPECT_EQ(prospeo->declared_error_class(200, &bad_key), ProviderErrorClass::AuthFailed);
  EXPECT_EQ(prospeo->declared_error_class(429, &other), ProviderErrorClass::RateLimited);
}

}  // namespace
}  // namespace korvell::connectors
