#include <gtest/gtest.h>

#include "model/custom_http/custom_auth_headers.hpp"
#include "model/custom_http/custom_http_endpoint.hpp"
#include "model/custom_http/custom_http_method.hpp"
#include "model/custom_http/request_values.hpp"
#include "platform/json/read.hpp"

namespace korvell::model {
namespace {

namespace json = platform::json;

CustomHttpMethodConfig valid_config() {
  CustomHttpMethodConfig c;
  c.method_id = "lookup";
  c.label = "Lookup";
  c.http_method = HttpMethod::Post;
  c.endpoint = "https://api.example.com/v1/lookup";
  c.timeout_ms = 5'000;
  c.max_retries = 2;
  c.rate_limit = {10, 1'000};
  c.bindings.push_back({BindingLocation::Query, "q", {BindingSource::Column{"company"}}, true});
  return c;
}

Binding literal_binding(std::string_view json_text) {
  return {BindingLocation::Body, "k", {BindingSource::Literal{*json::parse(json_text)}}, false};
}

TEST(CustomHttpMethod, ValidationTable) {
  using Edit = void (*)(CustomHttpMethodConfig&);
  struct Case {
    const char* name;
    Edit edit;
    std::optional<std::string> refused;
  };
  const Case cases[] = {
      {"valid", [](CustomHttpMethodConfig&) {}, std::nullopt},
      {"id 116", [](CustomHttpMethodConfig& c) { c.method_id = std::string(116, 'a'); }, std::nullopt},
      {"id 117", [](CustomHttpMethodConfig& c) { c.method_id = std::string(117, 'a'); }, "provider"},
      {"id dash", [](CustomHttpMethodConfig& c) { c.method_id = "a-b"; }, "method"},
      {"label 80", [](CustomHttpMethodConfig& c) { c.label = std::string(80, 'x'); }, std::nullopt},
      {"label 81", [](CustomHttpMethodConfig& c) { c.label = std::string(81, 'x'); }, "custom http label"},
      {"label blank", [](CustomHttpMethodConfig& c) { c.label = "  "; }, "custom http label"},
      {"credential", [](CustomHttpMethodConfig& c) { c.credential_id = "key 1"; }, "credential"},
      {"endpoint", [](CustomHttpMethodConfig& c) { c.endpoint = "http://api.example.com"; }, "custom http endpoint"},
      {"timeout 99", [](CustomHttpMethodConfig& c) { c.timeout_ms = 99; }, "custom http timeout"},
      {"timeout 100", [](CustomHttpMethodConfig& c) { c.timeout_ms = 100; }, std::nullopt},
      {"timeout 60000", [](CustomHttpMethodConfig& c) { c.timeout_ms = 60'000; }, std::nullopt},
      {"timeout 60001", [](CustomHttpMethodConfig& c) { c.timeout_ms = 60'001; }, "custom http timeout"},
      {"retries 5", [](CustomHttpMethodConfig& c) { c.max_retries = 5; }, std::nullopt},
      {"retries 6", [](CustomHttpMethodConfig& c) { c.max_retries = 6; }, "custom http retries"},
      {"rate 1/60000",
       [](CustomHttpMethodConfig& c) {
         c.rate_limit = {1, 60'000};
       },
       std::nullopt},
      {"rate 1/60001",
       [](CustomHttpMethodConfig& c) {
         c.rate_limit = {1, 60'001};
       },
       "custom http rate limit"},
      {"rate 2/120000",
       [](CustomHttpMethodConfig& c) {
         c.rate_limit = {2, 120'000};
       },
       std::nullopt},
      {"rate 2/120001",
       [](CustomHttpMethodConfig& c) {
         c.rate_limit = {2, 120'001};
       },
       "custom http rate limit"},
      {"rate 0 requests",
       [](CustomHttpMethodConfig& c) {
         c.rate_limit = {0, 10};
       },
       "custom http rate limit"},
      {"rate 0 ms",
       [](CustomHttpMethodConfig& c) {
         c.rate_limit = {1, 0};
       },
       "custom http rate limit"},
      {"32 bindings", [](CustomHttpMethodConfig& c) { c.bindings.resize(32, c.bindings[0]); }, std::nullopt},
      {"33 bindings", [](CustomHttpMethodConfig& c) { c.bindings.resize(33, c.bindings[0]); }, "custom http binding"},
      {"empty key", [](CustomHttpMethodConfig& c) { c.bindings[0].key.clear(); }, "custom http binding"},
      {"key 129", [](CustomHttpMethodConfig& c) { c.bindings[0].key = std::string(129, 'k'); }, "custom http binding"},
      {"header Content-Type",
       [](CustomHttpMethodConfig& c) {
         c.bindings[0].location = BindingLocation::Header;
         c.bindings[0].key = "Content-Type";
       },
       "custom http auth header"},
      {"header X-Api-Key",
       [](CustomHttpMethodConfig& c) {
         c.bindings[0].location = BindingLocation::Header;
         c.bindings[0].key = "X-Api-Key";
       },
       std::nullopt},
      {"bad field", [](CustomHttpMethodConfig& c) { c.bindings[0].source = {BindingSource::Column{"a b"}}; }, "field"},
      {"bad pointer",
       [](CustomHttpMethodConfig& c) {
         c.bindings[0].source = {BindingSource::Json{"data", "x"}};
       },
       "json path"},
      {"literal 2048",
       [](CustomHttpMethodConfig& c) { c.bindings[0] = literal_binding("\"" + std::string(2'046, 'x') + "\""); },
       std::nullopt},
      {"literal 2049",
       [](CustomHttpMethodConfig& c) { c.bindings[0] = literal_binding("\"" + std::string(2'047, 'x') + "\""); },
       "custom http binding"},
  };
  for (const auto& c : cases) {
    auto config = valid_config();
    c.edit(config);
    auto result = validate_custom_http_method(config);
    if (c.refused) {
      ASSERT_FALSE(result) << c.name;
      EXPECT_EQ(result.error(), ModelError::invalid_value(*c.refused)) << c.name;
    } else {
      EXPECT_TRUE(result) << c.name << ": " << result.error().message();
    }
  }
}

TEST(CustomHttpMethod, ProviderId) {
  EXPECT_EQ(custom_http_provider_id("abc"), "custom_http_abc");
  EXPECT_EQ(custom_http_provider_id(""), std::unexpected(ModelError::invalid_value("method")));
}

TEST(CustomHttpEndpoint, RefusedAndAccepted) {
  struct Case {
    std::string_view endpoint;
    bool accepted;
  };
  const Case cases[] = {
      {"https://api.example.com/v1/x", true},
      {"https://8.8.8.8/x", true},
      {"https://api.example.com:8443/x", true},
      {"https://API.Example.COM./x", true},
      {"https://[2001:4860::8888]/x", true},
      {"https://api.example.com/x?q=1", false},
      {"https://api.example.com/x#frag", false},
      {"https://api.example.com/x?", false},
      {"http://api.example.com/x", false},
      {"ftp://api.example.com/x", false},
      {"https://user@api.example.com/x", false},
      {"https://:pw@api.example.com/x", false},
      {"https://localhost/x", false},
      {"https://localhost./x", false},
      {"https://app.localhost/x", false},
      {"https://intranet/x", false},
      {"https://intranet./x", false},
      {"https://127.0.0.1/x", false},
      {"https://10.1.2.3/x", false},
      {"https://[::1]/x", false},
      {"https://[::ffff:10.0.0.1]/x", false},
      {"https://[::ffff:a00:1]/x", false},
      {"https://8.8.010.8/x", false},
      {"https://134744072/x", false},
      {"https://0x8.8.8.8/x", false},
      {"https://8.8.8.8./x", false},
      {"https://127.1/x", false},
      {"https://0x7f.0.0.1/x", false},
      {"https://017.0.0.1/x", false},
      {"https://korvell.com/x", false},
      {"https://api.korvell.app/x", false},
      {"https://notkorvell.com/x", true},
      {"not a url", false},
      {"", false},
  };
  for (const auto& c : cases) {
    auto result = validate_custom_http_endpoint(c.endpoint);
    EXPECT_EQ(result.has_value(), c.accepted) << c.endpoint;
    if (!result) {
      EXPECT_EQ(result.error(), ModelError::invalid_value("custom http endpoint"));
    }
  }
}

TEST(CustomHttpEndpoint, OriginsAndMatching) {
  EXPECT_EQ(custom_http_endpoint_origin("https://api.example.com:8443/x"), "https://api.example.com:8443");
  EXPECT_EQ(custom_http_endpoint_origin("https://api.example.com:443/x"), "https://api.example.com");
  EXPECT_FALSE(custom_http_endpoint_origin("https://127.0.0.1/x"));

  struct Case {
    std::string_view origin, endpoint;
    bool matches;
  };
  const Case cases[] = {
      {"https://api.example.com", "https://api.example.com:443/x", true},
      {"https://api.example.com", "https://api.example.com./x", true},
      {"https://api.example.com", "https://api.example.com:8443/x", false},
      {"https://api.example.com", "https://other.example.com/x", false},
      {"https://[::1]", "https://[0:0::1]/x", true},
      {"https://api.example.com", "http://api.example.com/x", false},
      {"garbage", "https://api.example.com/x", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(custom_http_origin_matches(c.origin, c.endpoint), c.matches) << c.origin << " " << c.endpoint;
  }
}

TEST(CustomAuthHeaders, ParseStoredText) {
  auto parsed = parse_custom_auth_headers(R"({"X-Api-Key":"abc","Accept":"json"})");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(*parsed, (std::vector<AuthHeader>{{"X-Api-Key", "abc"}, {"Accept", "json"}}));
  EXPECT_EQ(parse_custom_auth_headers("  \n"), std::vector<AuthHeader>{});

  std::string nine = "{";
  for (int i = 0; i < 9; ++i) nine += (i ? "," : "") + std::string("\"H") + std::to_string(i) + "\":\"v\"";
  nine += "}";
  struct Case {
    std::string text;
    std::string subject;
  };
  const std::vector<Case> cases = {
      {nine, "provider credential"},
      {"not json", "provider credential"},
      {"[]", "provider credential"},
      {R"({"X-Key":1})", "provider credential"},
      {R"({"X-Key":"a\nb"})", "custom http auth header"},
      {R"({"X-Key":"a\u0085b"})", "custom http auth header"},
      {R"({"Host":"h"})", "custom http auth header"},
      {R"({"X Key":"h"})", "custom http auth header"},
      {"{\"X-Key\":\"" + std::string(513, 'v') + "\"}", "custom http auth header"},
  };
  for (const auto& c : cases) {
    auto result = parse_custom_auth_headers(c.text);
    ASSERT_FALSE(result) << c.text;
    EXPECT_EQ(result.error(), ModelError::invalid_value(c.subject)) << c.text;
  }
}

TEST(CustomAuthHeaders, WriteKeepsFirstPlaceOfRepeatedName) {
  auto text = custom_auth_headers_json({{"A", "1"}, {"B", "2"}, {"A", "3"}});
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, R"({"A":"3","B":"2"})");
  EXPECT_EQ(parse_custom_auth_headers(*text), (std::vector<AuthHeader>{{"A", "3"}, {"B", "2"}}));

  EXPECT_FALSE(custom_auth_headers_json(std::vector<AuthHeader>(9, {"A", "1"})));
  EXPECT_FALSE(custom_auth_headers_json({{"Cookie", "x"}}));
  EXPECT_FALSE(custom_auth_headers_json({{"A", "tab\there"}}));
  // Eight values of 512 bytes fit the value rule but not the 4,096-byte text.
  std::vector<AuthHeader> large;
  for (int i = 0; i < 8; ++i) large.push_back({"H" + std::to_string(i), std::string(512, 'v')});
  EXPECT_EQ(custom_auth_headers_json(large), std::unexpected(ModelError::invalid_value("custom http auth header")));
}

TEST(RequestValues, PathSegments) {
  EXPECT_EQ(encode_path_segment("a b/c"), "a%20b%2Fc");
  EXPECT_EQ(encode_path_segment("é"), "%C3%A9");
  EXPECT_EQ(encode_path_segment("A-z.0_~"), "A-z.0_~");
  EXPECT_EQ(encode_path_segment(""), "");
}

TEST(RequestValues, CellsAsRequestJson) {
  struct Case {
    std::optional<CellValue> cell;
    std::optional<std::string_view> json;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt},          {CellValue::null(), std::nullopt},
      {CellValue::text("  "), std::nullopt}, {CellValue::text(" a "), "\" a \""},
      {CellValue::number(3), "3.0"},         {CellValue::number(0.1), "0.1"},
      {CellValue::boolean(true), "true"},    {CellValue::date(1'700'000'000'000), "1700000000000"},
      {CellValue::json("[1,2]"), "[1,2]"},   {CellValue::json("{oops"), std::nullopt},
  };
  for (const auto& c : cases) {
    auto got = cell_value_to_request_json(c.cell);
    if (!c.json) {
      EXPECT_FALSE(got);
    } else {
      ASSERT_TRUE(got) << *c.json;
      EXPECT_EQ(*got, *json::parse(*c.json)) << *c.json;
    }
  }
}

}  // namespace
}  // namespace korvell::model
