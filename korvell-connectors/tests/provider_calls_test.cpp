// Calls that travel the whole way: the registry's connector builds the
// request against the fake provider (through the base-address override), the
// kit places the credential and sends it over TLS to 127.0.0.1 (through the
// test-only network policy), and the connector reads the answer.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "connector_fixture.hpp"
#include "connector_kit/http/provider_http_transport.hpp"
#include "connector_kit/provider_auth.hpp"
#include "connector_kit/testing/fake_provider.hpp"
#include "connector_kit/testing/test_network_policy.hpp"
#include "connectors/provider_declarations.hpp"
#include "connectors/registry/connector_registry.hpp"

namespace korvell::connectors {
namespace {

namespace kit = connector_kit;
using kit::testing::FakeAnswer;
using kit::testing::RecordedRequest;
using testing::compact;
using testing::error_text;
using testing::json_of;

class ProviderCalls : public ::testing::Test {
 protected:
  ProviderCalls()
      : registry_(build_connector_registry(fake_.url(""))),
        transport_(
            kit::testing::transport_for(kit::testing::test_http_config(), kit::testing::fake_provider_policy(fake_))) {
    fake_.set_script([this](const RecordedRequest& request) {
      std::lock_guard lock(mutex_);
      const std::string path = request.target.substr(0, request.target.find('?'));
      const auto answer = answers_.find(path);
      return answer != answers_.end() ? answer->second : FakeAnswer::json(404, R"({"error":"no route"})");
    });
  }

  void answer(std::string path, FakeAnswer reply) {
    std::lock_guard lock(mutex_);
    answers_.insert_or_assign(std::move(path), std::move(reply));
  }

  std::shared_ptr<const kit::DeclaredConnector> connector(std::string_view provider) const {
    for (const auto& [id, entry] : registry_) {
      if (id == provider) return entry;
    }
    return nullptr;
  }

  // An enrichment call: the dry build, the request, the credential, the wire.
  kit::ProviderAnswer call(std::string_view provider, std::string_view method, std::string_view inputs,
                           std::string_view secret = "key-1") {
    const auto c = connector(provider);
    const json::Value values = json_of(inputs);
    auto checked = c->checked_inputs(method, values);
    EXPECT_TRUE(checked.has_value()) << (checked ? "" : error_text(checked.error()));
    auto request = c->full_request(method, values);
    EXPECT_TRUE(request.has_value()) << (request ? "" : error_text(request.error()));
    if (!request) return {};
    const kit::CatalogProvider& entry = provider_declaration(provider)->catalog;
    const auto& auth = entry.methods.front().auth;
    EXPECT_TRUE(kit::apply_provider_auth(*request, *auth, secret).has_value());
    auto sent = transport_->send(*request);
    EXPECT_TRUE(sent.has_value()) << (sent ? "" : error_text(sent.error()));
    return sent ? *sent : kit::ProviderAnswer{};
  }

  std::string record(std::string_view provider, std::string_view method, const kit::ProviderAnswer& answer) {
    auto out = connector(provider)->checked_result_from_answer(method, answer.status, answer.body.value_or(nullptr),
                                                               json_of("{}"));
    return out ? compact(*out) : error_text(out.error());
  }

  std::string next(std::string_view provider, kit::Pagination style, kit::ListPageToken current,
                   const kit::ProviderAnswer& answer) {
    auto token = connector(provider)->next_page_token(style, current, answer.body.value_or(nullptr));
    if (!token) return error_text(token.error());
    if (std::holds_alternative<kit::EndOfList>(*token)) return "end";
    const auto& page = std::get<kit::ListPageToken>(*token);
    if (const auto* cursor = std::get_if<kit::PageCursor>(&page)) return "cursor " + cursor->cursor;
    if (const auto* number = std::get_if<kit::PageNumber>(&page)) return "page " + std::to_string(number->page);
    const auto& offset = std::get<kit::PageOffset>(page);
    return "offset " + std::to_string(offset.offset) + "/" + std::to_string(offset.page_size);
  }

  RecordedRequest last_request() const {
    const auto all = fake_.requests();
    return all.empty() ? RecordedRequest{} : all.back();
  }

  kit::testing::FakeProvider fake_;
  kit::HookRegistry registry_;
  std::shared_ptr<kit::ProviderHttpTransport> transport_;
  std::mutex mutex_;
  std::map<std::string, FakeAnswer> answers_;
};

TEST_F(ProviderCalls, CursorPagingOverTheWire) {
  answer("/v1/leads/search", FakeAnswer::json(200, R"({"data": [{"full_name": "Ann"}], "next_cursor": " c2 "})"));
  const auto first = call("leadocean", "find_leads", R"({"filters": {"job_titles": ["CEO"]}})");
  EXPECT_EQ(first.status, 200);
  const RecordedRequest sent = last_request();
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.header("x-api-key"), "key-1");
  EXPECT_EQ(sent.body, R"({"filters":{"job_titles":["CEO"]}})");
  EXPECT_EQ(next("leadocean", kit::Pagination::Cursor, kit::PageNumber{1}, first), "cursor c2");

  answer("/v1/leads/search", FakeAnswer::json(200, R"({"data": [], "next_cursor": "c3"})"));
  const auto second = call("leadocean", "find_leads", R"({"filters": {"job_titles": ["CEO"]}, "cursor": "c2"})");
  EXPECT_EQ(last_request().body, R"({"filters":{"job_titles":["CEO"]},"cursor":"c2"})");
  EXPECT_EQ(next("leadocean", kit::Pagination::Cursor, kit::PageCursor{"c2"}, second), "end");
}

TEST_F(ProviderCalls, OffsetPagingOverTheWire) {
  answer("/v1/jobs/search", FakeAnswer::json(200, R"({"data": [{"id": 1}, {"id": 2}]})"));
  const auto first = call("theirstack", "find_jobs", R"({"posted_at_max_age_days": 30, "limit": 2})");
  EXPECT_EQ(last_request().header("authorization"), "Bearer key-1");
  EXPECT_EQ(last_request().body, R"({"posted_at_max_age_days":30,"limit":2})");
  EXPECT_EQ(next("theirstack", kit::Pagination::Offset, kit::PageNumber{1}, first), "offset 2/2");

  answer("/v1/jobs/search", FakeAnswer::json(200, R"({"data": [{"id": 3}]})"));
  const auto second = call("theirstack", "find_jobs", R"({"posted_at_max_age_days": 30, "limit": 2, "offset": 2})");
  EXPECT_EQ(next("theirstack", kit::Pagination::Offset, kit::PageOffset{2, 2}, second), "end");
}

TEST_F(ProviderCalls, PagePagingOverTheWireWithAiArksLimit) {
  answer("/api/developer-portal/v1/people",
         FakeAnswer::json(200, R"({"content": [{"id": 1}], "number": 0, "size": 2, "last": false})"));
  const auto first = call("aiark", "search_people", R"({"account": {"industry": ["x"]}, "size": 2})");
  EXPECT_EQ(last_request().header("x-token"), "key-1");
  EXPECT_EQ(last_request().body, R"({"account":{"industry":["x"]},"page":0,"size":2})");
  EXPECT_EQ(next("aiark", kit::Pagination::Page, kit::PageNumber{1}, first), "page 2");

  answer("/api/developer-portal/v1/people", FakeAnswer::json(200, R"({"content": [{"id": 2}], "last": true})"));
  const auto last = call("aiark", "search_people", R"({"account": {"industry": ["x"]}, "size": 2, "page": 2})");
  EXPECT_EQ(next("aiark", kit::Pagination::Page, kit::PageNumber{2}, last), "end");
}

TEST_F(ProviderCalls, HookedProvidersOverTheWire) {
  answer("/scrape", FakeAnswer::json(200, R"([{"url": "https://example.com", "status": 200, "content": "hi"}])"));
  const auto spider = call("spider", "scrape", R"({"url": "https://example.com", "request": "smart"})");
  EXPECT_EQ(last_request().header("authorization"), "Bearer key-1");
  EXPECT_EQ(last_request().body, R"({"url":"https://example.com","return_format":"markdown"})");
  EXPECT_EQ(record("spider", "scrape", spider), R"({"url":"https://example.com","status":200,"content":"hi"})");

  answer("/v1/", FakeAnswer::json(200, R"({"content": "page", "title": " Home "})"));
  const auto zenrows = call("zenrows", "scrape", R"({"url": "https://example.com"})");
  EXPECT_EQ(last_request().method, "GET");
  EXPECT_TRUE(last_request().target.ends_with("&apikey=key-1")) << last_request().target;
  EXPECT_EQ(record("zenrows", "scrape", zenrows), R"({"content":"page","title":"Home"})");

  answer("/contents", FakeAnswer::json(200, R"({"results": [{"url": "https://example.com", "text": "body"}]})"));
  const auto exa = call("exa", "contents", R"({"url": "example.com"})");
  EXPECT_EQ(last_request().body, R"({"urls":["https://example.com"],"text":{"maxCharacters":20000}})");
  EXPECT_EQ(record("exa", "contents", exa), R"({"url":"https://example.com","text":"body"})");

  answer("/v2/acts/vdrmota~contact-info-scraper/run-sync-get-dataset-items",
         FakeAnswer::json(408, R"({"error": {"type": "timeout"}})"));
  const auto apify = call("apify", "website_contacts", R"({"website": "example.com", "max_pages": 2})");
  EXPECT_EQ(apify.status, 408);
  EXPECT_EQ(connector("apify")->declared_error_class(apify.status, apify.body ? &*apify.body : nullptr),
            kit::ProviderErrorClass::ProviderResponseLost);

  answer("/api/sync/email-search",
         FakeAnswer::json(200, R"({"status": "FOUND", "success": true, "emails": [{"email": "a@acme.test"}]})"));
  const auto icypeas = call("icypeas", "email_finder", R"({"firstname": "Ann", "domain_or_company": "acme.test"})");
  EXPECT_EQ(last_request().header("authorization"), "key-1");
  EXPECT_NE(record("icypeas", "email_finder", icypeas).find("a@acme.test"), std::string::npos);

  answer("/enrich-company", FakeAnswer::json(200, R"({"error": true, "error_code": "NO_MATCH"})"));
  const auto prospeo = call("prospeo", "enrich_company", R"({"company_website": "acme.test"})");
  EXPECT_EQ(last_request().header("x-key"), "key-1");
  EXPECT_EQ(last_request().body, R"({"data":{"company_website":"acme.test"}})");
  EXPECT_EQ(record("prospeo", "enrich_company", prospeo).substr(0, 48),
            R"({"provider":"prospeo","operation":"enrich_compan)");

  answer("/v1/people/email-validation",
         FakeAnswer::json(400, R"({"code": "validation_error", "detail": " Not an email. "})"));
  const auto leadmagic = call("leadmagic", "email_validation", R"({"email": "nope"})");
  ASSERT_TRUE(leadmagic.body.has_value());
  const auto lm = connector("leadmagic");
  EXPECT_EQ(lm->declared_error_class(leadmagic.status, &*leadmagic.body), kit::ProviderErrorClass::InvalidInput);
  EXPECT_EQ(lm->error_class_from_answer(leadmagic.status, *leadmagic.body), "provider_validation");
  EXPECT_EQ(lm->error_message_from_answer(leadmagic.status, *leadmagic.body), "Not an email.");
}

TEST_F(ProviderCalls, AiProvidersOverTheWire) {
  answer("/v1/messages", FakeAnswer::json(200, R"({"stop_reason": "end_turn", "model": "claude-haiku-4-5",
      "content": [{"type": "text", "text": "{\"a\": 1}"}], "usage": {"input_tokens": 1000, "output_tokens": 100}})"));
  const auto anthropic = call("anthropic", "generate", R"({"model": "claude-haiku-4-5", "input": "hi"})");
  EXPECT_EQ(last_request().header("x-api-key"), "key-1");
  EXPECT_EQ(last_request().header("anthropic-version"), "2023-06-01");
  EXPECT_EQ(last_request().body,
            R"({"model":"claude-haiku-4-5","max_tokens":4096,"messages":[{"role":"user","content":"hi"}]})");
  const std::string read = record("anthropic", "generate", anthropic);
  EXPECT_TRUE(read.starts_with(R"({"json":{"a":1},"text":"{\"a\": 1}")")) << read;
  EXPECT_TRUE(read.ends_with(R"("cost_usd":0.0015,"cost_estimate":true})")) << read;

  answer("/v1/responses", FakeAnswer::json(200, R"({"status": "incomplete",
      "incomplete_details": {"reason": "max_output_tokens"}})"));
  const auto openai = call("openai", "generate", R"({"model": "gpt-5", "input": "hi"})");
  EXPECT_EQ(last_request().header("authorization"), "Bearer key-1");
  EXPECT_EQ(last_request().body, R"({"model":"gpt-5","input":"hi"})");
  EXPECT_EQ(record("openai", "generate", openai), "invalid tool argument");

  answer("/v1/search", FakeAnswer::json(200, R"({"results": [{"url": "https://a.test", "excerpts": ["x"]}]})"));
  const auto parallel = call("parallel", "search", R"({"query": "q"})");
  EXPECT_EQ(last_request().header("x-api-key"), "key-1");
  EXPECT_EQ(last_request().body, R"({"search_queries":["q"],"advanced_settings":{"max_results":10}})");
  EXPECT_EQ(record("parallel", "search", parallel), R"([{"url":"https://a.test","excerpts":["x"]}])");
}

TEST_F(ProviderCalls, SerperReviewsPageByTheirTokenOverTheWire) {
  answer("/reviews", FakeAnswer::json(200, R"({"reviews": [{"rating": 5, "snippet": "good", "user": {"name": "Zoz"}}],
      "nextPageToken": "n2"})"));
  const auto first = call("serper", "reviews", R"({"placeId": "p1", "limit": 900})");
  EXPECT_EQ(last_request().header("x-api-key"), "key-1");
  EXPECT_EQ(last_request().body, R"({"placeId":"p1","limit":500})");
  EXPECT_EQ(
      record("serper", "reviews", first),
      R"({"provider":"serper","operation":"reviews","reviews":[{"rating":5,"snippet":"good","author":"Zoz"}],"nextPageToken":"n2"})");
  EXPECT_EQ(next("serper", kit::Pagination::Cursor, kit::PageNumber{1}, first), "cursor n2");

  answer("/reviews", FakeAnswer::json(200, R"({"reviews": []})"));
  const auto second = call("serper", "reviews", R"({"placeId": "p1", "cursor": "n2"})");
  EXPECT_EQ(last_request().body, R"({"placeId":"p1","nextPageToken":"n2"})");
  EXPECT_EQ(next("serper", kit::Pagination::Cursor, kit::PageCursor{"n2"}, second), "end");
}

TEST_F(ProviderCalls, TheConnectionTestSendsTheConnectionFieldsInItsBody) {
  const std::string blob = R"({"v":2,"provider":"adyntel","fields":{"api_key":"k-9","email":"me@acme.test"}})";
  const auto slashes = build_connector_registry(fake_.url("//"));
  std::shared_ptr<const kit::DeclaredConnector> adyntel;
  for (const auto& [id, entry] : slashes) {
    if (id == "adyntel") adyntel = entry;
  }
  ASSERT_NE(adyntel, nullptr);
  answer("/credits_check", FakeAnswer::text(204, ""));
  auto tested = adyntel->test_connection(blob, *transport_);
  EXPECT_TRUE(tested.has_value()) << (tested ? "" : error_text(tested.error()));
  const RecordedRequest sent = last_request();
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.target, "/credits_check");
  EXPECT_EQ(sent.header("content-type"), "application/json");
  EXPECT_EQ(sent.body, R"({"api_key":"k-9","email":"me@acme.test"})");

  answer("/credits_check", FakeAnswer::json(404, "{}"));
  EXPECT_EQ(error_text(adyntel->test_connection(blob, *transport_).error()), "invalid connection test");
  // Every other shipped provider has no connection test, before its key is read.
  EXPECT_EQ(error_text(connector("findymail")->test_connection("", *transport_).error()),
            "invalid provider takes no connection");
}

}  // namespace
}  // namespace korvell::connectors
