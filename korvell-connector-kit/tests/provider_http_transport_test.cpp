#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "connector_kit/http/call_timeouts.hpp"
#include "connector_kit/http/provider_http_transport.hpp"
#include "connector_kit/testing/fake_provider.hpp"
#include "connector_kit/testing/test_network_policy.hpp"
#include "platform/json/read.hpp"
#include "platform/json/write.hpp"

namespace korvell::connector_kit {
namespace {

using namespace std::chrono_literals;
using testing::FakeAnswer;
using testing::FakeProvider;
using Failure = model::ProviderTransportFailure;
namespace json = platform::json;

model::ModelError failed(Failure failure) { return model::ModelError::ProviderTransport{failure}; }
model::ModelError invalid(std::string label) { return model::ModelError::invalid_value(std::move(label)); }

ProviderHttpRequest get(std::string url) {
  ProviderHttpRequest request;
  request.url = std::move(url);
  return request;
}

json::Value parse(std::string_view text) { return *json::parse(text); }

class TransportTest : public ::testing::Test {
 protected:
  FakeProvider fake;
  std::shared_ptr<ProviderHttpTransport> transport =
      testing::transport_for(testing::test_http_config(), testing::fake_provider_policy(fake));
};

TEST_F(TransportTest, SendsTheRequestAsGivenAndReadsTheJsonAnswer) {
  fake.set_script([](const testing::RecordedRequest&) {
    auto answer = FakeAnswer::json(201, R"({"id":1.50,"name":"x"})");
    answer.headers.emplace_back("X-RateLimit-Reset", "30");
    return answer;
  });
  ProviderHttpRequest request;
  request.url = fake.url("/v1/items?q=a%20b");
  request.method = ProviderHttpMethod::Post;
  request.headers = {
      {"Authorization", "Bearer k1"}, {"X-Tag", "a"}, {"X-Tag", "b"}, {"Content-Type", "application/json"}};
  request.body = parse(R"({"b":1,"a":[true,null]})");

  auto response = transport->send_with_headers(request);
  ASSERT_TRUE(response) << response.error().message();
  EXPECT_EQ(response->status, 201);
  ASSERT_TRUE(response->body);
  EXPECT_EQ(json::write(*response->body), R"({"id":1.50,"name":"x"})");
  const std::pair<std::string, std::string> reset{"x-ratelimit-reset", "30"};
  EXPECT_NE(std::find(response->headers.begin(), response->headers.end(), reset), response->headers.end());

  const auto requests = fake.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/v1/items?q=a%20b");
  EXPECT_EQ(requests[0].body, R"({"b":1,"a":[true,null]})");
  EXPECT_EQ(requests[0].header("authorization"), "Bearer k1");
  EXPECT_EQ(requests[0].header("content-type"), "application/json");
  EXPECT_EQ(requests[0].header("expect"), std::nullopt);
  int tags = 0;
  for (const auto& [name, value] : requests[0].headers) tags += name == "X-Tag";
  EXPECT_EQ(tags, 2);
}

TEST(CallTimeouts, DeriveFromOneNumber) {
  const ProviderHttpConfig config{8'000, 1'048'576, 5'000, true};
  struct Case {
    std::optional<std::uint64_t> request_ms;
    CallTimeouts expected;
  };
  const Case cases[] = {
      {600'000, {300'000ms, 300'000ms, 10s}},
      {3'000, {3'000ms, 3'000ms, 1'500ms}},
      {std::nullopt, {8'000ms, 5'000ms, 4s}},
      {1, {1ms, 1ms, 500us}},
  };
  for (const auto& c : cases) EXPECT_EQ(call_timeouts(c.request_ms, config), c.expected);
}

TEST_F(TransportTest, AnswersAreJudgedByStatusAndBody) {
  struct Case {
    FakeAnswer answer;
    std::optional<std::uint16_t> status;  // none: the call fails
    std::optional<std::string> body;
    std::optional<model::ModelError> error;
  };
  FakeAnswer redirect = FakeAnswer::text(302, "");
  redirect.headers.emplace_back("Location", "/elsewhere");
  const Case cases[] = {
      {FakeAnswer::text(200, "plain words"), std::nullopt, std::nullopt, failed(Failure::InvalidSuccessBody)},
      {FakeAnswer::text(500, "plain words"), 500, std::nullopt, std::nullopt},
      {FakeAnswer::text(204, ""), 204, std::nullopt, std::nullopt},
      {FakeAnswer::json(400, R"({"error":"bad"})"), 400, R"({"error":"bad"})", std::nullopt},
      {FakeAnswer::json(200, "  [1, 2]\n"), 200, "[1,2]", std::nullopt},
      {redirect, 302, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    fake.set_script([&](const testing::RecordedRequest&) { return c.answer; });
    const std::size_t before = fake.requests().size();
    auto answer = transport->send(get(fake.url("/judge")));
    EXPECT_EQ(fake.requests().size(), before + 1) << "no follow-up request";
    if (c.error) {
      ASSERT_FALSE(answer);
      EXPECT_EQ(answer.error(), *c.error);
      continue;
    }
    ASSERT_TRUE(answer) << answer.error().message();
    EXPECT_EQ(answer->status, *c.status);
    EXPECT_EQ(answer->body ? std::optional(json::write(*answer->body)) : std::nullopt, c.body);
  }
}

TEST_F(TransportTest, BodyLimitIsExactAndAnnouncedLengthsAreRefusedUnread) {
  const auto small =
      testing::transport_for(ProviderHttpConfig{8'000, 100, 5'000, true}, testing::fake_provider_policy(fake));
  const std::string exact = "\"" + std::string(98, 'a') + "\"";
  struct Case {
    FakeAnswer answer;
    bool ok;
  };
  const Case cases[] = {
      {FakeAnswer::json(200, exact), true},
      {FakeAnswer::json(200, exact + " "), false},
      {FakeAnswer::chunked({exact.substr(0, 50), exact.substr(50)}, 0ms), true},
      {FakeAnswer::chunked({exact.substr(0, 50), exact.substr(50) + " "}, 0ms), false},
      // Announces far more than it sends: refused on the announcement alone.
      {FakeAnswer::bad_length(10'000'000, "{}"), false},
  };
  for (const auto& c : cases) {
    fake.set_script([&](const testing::RecordedRequest&) { return c.answer; });
    auto answer = small->send(get(fake.url("/size")));
    if (c.ok) {
      ASSERT_TRUE(answer) << answer.error().message();
      EXPECT_EQ(answer->body, json::Value(std::string(98, 'a')));
    } else {
      ASSERT_FALSE(answer);
      EXPECT_EQ(answer.error(), failed(Failure::ResponseTooLarge));
    }
  }
}

std::string raw_head(int header_count, std::string_view extra = "") {
  std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n";
  for (int i = 2; i < header_count; ++i) head += "X-H" + std::to_string(i) + ": v\r\n";
  head += extra;
  return head + "\r\n{}";
}

TEST_F(TransportTest, ResponseHeaderLimits) {
  struct Case {
    std::string raw;
    std::optional<model::ModelError> error;
    std::size_t kept = 0;
  };
  const std::string long_name(129, 'n');
  const Case cases[] = {
      {raw_head(64), std::nullopt, 64},
      {raw_head(65), invalid("provider response headers")},
      {raw_head(64, "X-Odd: caf\xc3\xa9\r\n"), std::nullopt, 64},
      {raw_head(3, long_name + ": v\r\n"), invalid("provider response headers")},
      {raw_head(3, "X-Long: " + std::string(4097, 'v') + "\r\n"), invalid("provider response headers")},
      {raw_head(3, "X-A: " + std::string(4000, 'v') + "\r\nX-B: " + std::string(4000, 'v') +
                       "\r\nX-C: " + std::string(4000, 'v') + "\r\nX-D: " + std::string(4000, 'v') +
                       "\r\nX-E: " + std::string(400, 'v') + "\r\n"),
       invalid("provider response headers")},
  };
  for (const auto& c : cases) {
    fake.set_script([&](const testing::RecordedRequest&) { return FakeAnswer::raw(c.raw); });
    auto response = transport->send_with_headers(get(fake.url("/headers")));
    if (c.error) {
      ASSERT_FALSE(response);
      EXPECT_EQ(response.error(), *c.error);
    } else {
      ASSERT_TRUE(response) << response.error().message();
      EXPECT_EQ(response->headers.size(), c.kept);
      EXPECT_EQ(response->headers.front().first, "content-length");
    }
  }
}

TEST_F(TransportTest, StalledAndBrokenTransfersGetTheirCodes) {
  const auto quick =
      testing::transport_for(ProviderHttpConfig{8'000, 1'048'576, 200, true}, testing::fake_provider_policy(fake));
  struct Case {
    FakeAnswer answer;
    std::optional<std::uint64_t> request_timeout_ms;
    Failure expected;
  };
  const Case cases[] = {
      {FakeAnswer::silent(), 300, Failure::PostDispatchTimeout},
      // A pause between chunks longer than the read time-out.
      {FakeAnswer::chunked({"[1,", "2]"}, 1'000ms), std::nullopt, Failure::PostDispatchTimeout},
      {FakeAnswer::bad_length(100, "{\"a\":1}"), std::nullopt, Failure::PostDispatchIo},
      {FakeAnswer::raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n"), std::nullopt,
       Failure::PostDispatchIo},
      {FakeAnswer::raw(""), std::nullopt, Failure::UnknownAmbiguous},
  };
  for (const auto& c : cases) {
    fake.set_script([&](const testing::RecordedRequest&) { return c.answer; });
    auto request = get(fake.url("/stall"));
    request.timeout_ms = c.request_timeout_ms;
    auto answer = quick->send(request);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), failed(c.expected));
  }
  // Pauses shorter than the read time-out are fine.
  fake.set_script([](const testing::RecordedRequest&) { return FakeAnswer::chunked({"[1,", "2]"}, 20ms); });
  auto answer = quick->send(get(fake.url("/slow")));
  ASSERT_TRUE(answer) << answer.error().message();
  EXPECT_EQ(answer->body, parse("[1,2]"));
}

TEST_F(TransportTest, CancellationBeforeAndAfterDispatch) {
  CancellationToken already;
  already.cancel();
  auto before = transport->send_cancellable(get(fake.url("/x")), already);
  ASSERT_TRUE(before);
  EXPECT_TRUE(std::holds_alternative<Cancelled>(*before));

  fake.set_script([](const testing::RecordedRequest&) { return FakeAnswer::silent(); });
  CancellationToken token;
  std::thread canceller([&] {
    while (fake.requests().empty()) std::this_thread::sleep_for(5ms);
    token.cancel();
  });
  auto during = transport->send_cancellable(get(fake.url("/x")), token);
  canceller.join();
  ASSERT_FALSE(during);
  EXPECT_EQ(during.error(), failed(Failure::PostDispatchCancelled));
  EXPECT_EQ(fake.requests().size(), 1u);
}

TEST_F(TransportTest, CancellationWhileTheHostIsLookedUp) {
  auto release = std::make_shared<std::atomic<bool>>(false);
  auto policy = testing::fake_provider_policy(fake);
  policy.resolver_answers_at_once = false;
  policy.resolver = [release](const std::string&) -> std::expected<std::vector<model::IpAddress>, std::string> {
    while (!release->load()) std::this_thread::sleep_for(5ms);
    return std::vector<model::IpAddress>{testing::ip("127.0.0.1")};
  };
  const auto blocked = testing::transport_for(testing::test_http_config(), policy);
  CancellationToken token;
  std::thread canceller([&] {
    std::this_thread::sleep_for(50ms);
    token.cancel();
  });
  auto outcome = blocked->send_cancellable(get(fake.url("/x")), token);
  canceller.join();
  release->store(true);
  ASSERT_TRUE(outcome);
  EXPECT_TRUE(std::holds_alternative<Cancelled>(*outcome));
  auto plain = blocked->send(get(fake.url("/x")));
  EXPECT_TRUE(plain);  // the look-up answers now
  EXPECT_EQ(fake.requests().size(), 1u);
}

TEST_F(TransportTest, KeepsFourClientsAndServesTheFifthTimeoutAnyway) {
  for (std::uint64_t timeout : {1'000, 2'000, 3'000, 4'000, 5'000}) {
    auto request = get(fake.url("/t"));
    request.timeout_ms = timeout;
    EXPECT_TRUE(transport->send(request));
  }
  EXPECT_EQ(transport->cached_client_count(), kMaxCachedClients);
  EXPECT_EQ(fake.requests().size(), 5u);
}

TEST_F(TransportTest, ReusesItsConnections) {
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(transport->send(get(fake.url("/again"))));
  EXPECT_EQ(fake.accepted_connections(), 1u);
}

TEST_F(TransportTest, HeadersThatCouldSplitALineNeverLeave) {
  const std::vector<HttpHeader> refused[] = {
      {{"X-Key", "a\r\nX-Injected: 1"}},
      {{"X-Key\n", "a"}},
      {{"Bad Name", "a"}},
      {{"X-Key", std::string("a\0b", 3)}},
  };
  for (const auto& headers : refused) {
    auto request = get(fake.url("/h"));
    request.headers = headers;
    auto answer = transport->send(request);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), failed(Failure::UnknownAmbiguous));
  }
  EXPECT_TRUE(fake.requests().empty());
}

TEST_F(TransportTest, ProxySettingsOfTheEnvironmentAreIgnored) {
  // A proxy nobody listens on: using it would fail the call.
  ::setenv("HTTPS_PROXY", "http://127.0.0.1:9", 1);
  ::setenv("https_proxy", "http://127.0.0.1:9", 1);
  ::setenv("ALL_PROXY", "http://127.0.0.1:9", 1);
  auto answer = transport->send(get(fake.url("/p")));
  ::unsetenv("HTTPS_PROXY");
  ::unsetenv("https_proxy");
  ::unsetenv("ALL_PROXY");
  ASSERT_TRUE(answer) << answer.error().message();
  EXPECT_EQ(fake.requests().size(), 1u);
}

TEST_F(TransportTest, CertificatesAreVerified) {
  // The fake's address is allowed but its CA is not trusted.
  auto policy = testing::fake_provider_policy(fake);
  policy.extra_trust_anchors_pem.clear();
  const auto untrusting = testing::transport_for(testing::test_http_config(), policy);
  auto answer = untrusting->send(get(fake.url("/tls")));
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), failed(Failure::PreDispatchConnect));
  EXPECT_TRUE(fake.requests().empty());
}

TEST_F(TransportTest, BadUrlsAreRefusedBeforeAnything) {
  for (const char* url :
       {"not a url", "https://", "mailto:someone@example.com", "foo://host/path", "file:///etc/hosts"}) {
    auto answer = transport->send(get(url));
    ASSERT_FALSE(answer) << url;
    EXPECT_EQ(answer.error(), invalid("provider request url")) << url;
  }
}

// The guard uses the production policy: nothing but public addresses, so the
// fake (on loopback) must never see a connection.
class GuardTest : public ::testing::Test {
 protected:
  FakeProvider fake;
  std::string fake_port = std::to_string(fake.port());
};

TEST_F(GuardTest, ProductionPolicyRefusesPrivateEndpointsWithoutConnecting) {
  auto transport = provider_http_runtime(testing::test_http_config());
  ASSERT_TRUE(transport);
  const std::string urls[] = {
      "https://127.0.0.1:" + fake_port + "/",
      "https://localhost:" + fake_port + "/",
      "https://[::1]:" + fake_port + "/",
      "https://[::ffff:127.0.0.1]:" + fake_port + "/",
      "https://2130706433:" + fake_port + "/",
      "https://0x7f.1:" + fake_port + "/",
      "https://10.0.0.1/",
      "https://169.254.10.1/",
      "https://100.64.0.1/",
      "https://192.168.1.1/",
  };
  for (const auto& url : urls) {
    auto answer = (*transport)->send(get(url));
    ASSERT_FALSE(answer) << url;
    EXPECT_EQ(answer.error(), invalid("custom http endpoint")) << url;
  }
  // Plain http is refused as well, before anything leaves.
  auto plain = (*transport)->send(get("http://127.0.0.1:" + fake_port + "/"));
  ASSERT_FALSE(plain);
  EXPECT_EQ(fake.accepted_connections(), 0u);
}

TEST_F(GuardTest, NamesAreJudgedByEveryAddressTheyResolveTo) {
  testing::ScriptedResolver names;
  names.script("mixed.example", {{testing::ip("8.8.8.8"), testing::ip("10.1.2.3")}});
  names.script("mixed-reversed.example", {{testing::ip("192.168.0.1"), testing::ip("8.8.8.8")}});
  names.script("mapped.example", {{testing::ip("::ffff:192.168.1.1")}});
  names.script("empty.example", {{}});
  // Public for the pre-check, loopback when the connection is made.
  names.script("rebinding.example", {{testing::ip("8.8.8.8")}, {testing::ip("127.0.0.1")}});
  const auto transport = testing::transport_for(testing::test_http_config(), testing::production_rule_policy(names));
  struct Case {
    std::string host;
    model::ModelError expected;
  };
  const Case cases[] = {
      {"mixed.example", invalid("custom http endpoint")},
      {"mixed-reversed.example", invalid("custom http endpoint")},
      {"mapped.example", invalid("custom http endpoint")},
      {"empty.example", invalid("custom http endpoint")},
      {"rebinding.example", invalid("custom http endpoint")},
      {"no-such-name.example", failed(Failure::PreDispatchDns)},
  };
  for (const auto& c : cases) {
    auto answer = transport->send(get("https://" + c.host + ":" + fake_port + "/"));
    ASSERT_FALSE(answer) << c.host;
    EXPECT_EQ(answer.error(), c.expected) << c.host;
  }
  EXPECT_EQ(names.lookups("rebinding.example"), 2u);
  EXPECT_EQ(fake.accepted_connections(), 0u);
}

TEST_F(GuardTest, TheFakePolicyStillRefusesEveryOtherPrivateAddress) {
  testing::ScriptedResolver names;
  // The fake's own address in the pre-check, a private one at connect time.
  names.script("turncoat.example", {{testing::ip("127.0.0.1")}, {testing::ip("10.0.0.7")}});
  const auto transport =
      testing::transport_for(testing::test_http_config(), testing::fake_provider_policy(fake, names));
  for (const std::string& url : {"https://turncoat.example:" + fake_port + "/", std::string("https://127.0.0.1:1/"),
                                 "https://127.0.0.2:" + fake_port + "/"}) {
    auto answer = transport->send(get(url));
    ASSERT_FALSE(answer) << url;
    EXPECT_EQ(answer.error(), invalid("custom http endpoint")) << url;
  }
  EXPECT_EQ(fake.accepted_connections(), 0u);
}

TEST_F(GuardTest, TheSocketAddressItselfIsCheckedBeforeConnecting) {
  // A filter that allows the fake for the two look-up checks and then
  // changes its mind: only the check of the socket address can stop it.
  auto policy = testing::fake_provider_policy(fake);
  auto allowed = std::make_shared<std::atomic<int>>(2);
  policy.endpoint_allowed = [allowed](const model::IpAddress&, std::uint16_t) { return allowed->fetch_sub(1) > 0; };
  const auto transport = testing::transport_for(testing::test_http_config(), policy);
  auto answer = transport->send(get(fake.url("/")));
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), invalid("custom http endpoint"));
  EXPECT_EQ(fake.accepted_connections(), 0u);
}

TEST_F(GuardTest, WithoutPublicOnlyNeitherCheckRuns) {
  auto config = testing::test_http_config();
  config.public_endpoints_only = false;
  auto policy = testing::fake_provider_policy(fake);
  auto checks = std::make_shared<std::atomic<int>>(0);
  policy.endpoint_allowed = [checks](const model::IpAddress&, std::uint16_t) {
    checks->fetch_add(1);
    return false;
  };
  const auto transport = testing::transport_for(config, policy);
  auto answer = transport->send(get("https://127.0.0.1:" + fake_port + "/open"));
  ASSERT_TRUE(answer) << answer.error().message();
  EXPECT_EQ(checks->load(), 0);
  EXPECT_EQ(fake.requests().size(), 1u);
}

}  // namespace
}  // namespace korvell::connector_kit
