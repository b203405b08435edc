#include <gtest/gtest.h>

#include "connector_kit/provider_auth.hpp"
#include "connector_kit/provider_credentials.hpp"
#include "waterfall_fixtures.hpp"

namespace korvell::connector_kit {
namespace {

using model::ModelError;

CatalogConnectionField field(ConnectionFieldKind kind, std::string name, bool required,
                             std::vector<std::string> hosts = {}) {
  return CatalogConnectionField{kind, std::move(hosts), name, name + " label", "", required};
}

class CredentialTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto catalog = std::make_shared<ConnectorCatalog>();
    CatalogProvider oauth;
    oauth.id = "crm";
    oauth.credential_shape = CredentialShape::InstanceUrlKeySecret;
    oauth.connection_fields = {field(ConnectionFieldKind::Url, "instance_url", true, {"*.crm.example"}),
                               field(ConnectionFieldKind::Text, "client_id", true),
                               field(ConnectionFieldKind::Secret, "client_secret", true)};
    CatalogProvider fielded;
    fielded.id = "fielded";
    fielded.credential_shape = CredentialShape::Fields;
    fielded.connection_fields = {field(ConnectionFieldKind::Text, "region", true),
                                 field(ConnectionFieldKind::Secret, "token", false)};
    CatalogProvider keyed;
    keyed.id = "keyed";
    keyed.connection_fields = {field(ConnectionFieldKind::Secret, "token", false)};
    catalog->providers = {oauth, fielded, keyed};
    ASSERT_TRUE(directory.install_builtin(catalog));
  }
  ProviderDirectory directory;
};

TEST(ProviderSecret, BlankLongAndControlKeysAreRefused) {
  EXPECT_EQ(check_provider_secret(SecretText(std::string(4096, 'k')))->size(), 4096u);
  EXPECT_EQ(check_provider_secret(SecretText(std::string(4097, 'k'))).error(),
            ModelError::invalid_value("provider credential"));
  EXPECT_EQ(check_provider_secret(SecretText("   ")).error(), ModelError::empty_value("provider credential"));
  EXPECT_EQ(check_provider_secret(SecretText("ab\tcd")).error(), ModelError::invalid_value("provider credential"));
  EXPECT_EQ(check_provider_secret(SecretText("ab\xc2\x85")).error(), ModelError::invalid_value("provider credential"));
  EXPECT_EQ(check_provider_secret(SecretText("  key"))->view(), "  key");
}

TEST(InstanceUrl, NormalisesToTheOriginOfAPublicHttpsHost) {
  struct Case {
    std::string_view text;
    std::optional<std::string> normalized;
  };
  const Case cases[] = {
      {"https://Acme.CRM.example./api/v2", "https://acme.crm.example"},
      {"https://acme.crm.example:443/", "https://acme.crm.example"},
      {"https://acme.crm.example:8443/", std::nullopt},
      {"https://user@acme.crm.example/", std::nullopt},
      {"https://acme.crm.example/?q=1", std::nullopt},
      {"http://acme.crm.example/", std::nullopt},
      {"https://localhost/", std::nullopt},
      {"https://10.1.2.3/", std::nullopt},
      {"https://8.8.8.8/", "https://8.8.8.8"},
  };
  for (const auto& c : cases) {
    auto normalized = normalize_instance_url(c.text);
    if (c.normalized) {
      EXPECT_EQ(normalized, *c.normalized) << c.text;
    } else {
      EXPECT_EQ(normalized.error(), ModelError::invalid_value("instance url")) << c.text;
    }
  }
  EXPECT_EQ(check_instance_url_host("https://8.8.8.8/").error(), ModelError::invalid_value("instance url"));
  EXPECT_EQ(check_instance_url_host("https://[2001:4860::8888]/").error(), ModelError::invalid_value("instance url"));
  EXPECT_EQ(check_instance_url_host("https://1password.example/"), "https://1password.example");
}

TEST_F(CredentialTest, EnteredFieldsAreCheckedAgainstTheDeclaration) {
  const auto check = [&](std::vector<ConnectionPair> pairs) {
    return check_connection_fields("crm", pairs, ConnectionMode::Entry, directory);
  };
  auto fields = check({{"client_secret", " s3 "}, {"instance_url", "https://Acme.CRM.example/x"}, {"client_id", "id"}});
  ASSERT_TRUE(fields) << fields.error().message();
  EXPECT_EQ(fields->at("instance_url").view(), "https://acme.crm.example");
  EXPECT_EQ(fields->at("client_secret").view(), " s3 ");

  EXPECT_EQ(check({{"instance_url", "https://crm.example"}, {"client_id", "i"}, {"client_secret", "s"}}).error(),
            ModelError::invalid_value("instance_url label"));
  EXPECT_EQ(check({{"instance_url", "https://8.8.8.8"}, {"client_id", "i"}, {"client_secret", "s"}}).error(),
            ModelError::invalid_value("instance_url label"));
  EXPECT_EQ(check({{"nope", "x"}}).error(), ModelError::invalid_value("connection"));
  EXPECT_EQ(check({{"client_id", "a"}, {"client_id", "b"}}).error(), ModelError::invalid_value("connection"));
  EXPECT_EQ(check({{"instance_url", "https://a.crm.example"}, {"client_id", "  "}, {"client_secret", "s"}}).error(),
            ModelError::empty_value("client_id label"));
  EXPECT_EQ(check({{"instance_url", "https://a.crm.example"}, {"client_id", "a:b"}, {"client_secret", "s"}}).error(),
            ModelError::invalid_value("oauth credential"));
  EXPECT_EQ(
      check({{"instance_url", "https://a.crm.example"}, {"client_id", std::string(1025, 'i')}, {"client_secret", "s"}})
          .error(),
      ModelError::invalid_value("client_id label"));
  EXPECT_EQ(check_connection_fields("keyed", {{"token", "t"}}, ConnectionMode::Entry, directory).error(),
            ModelError::invalid_value("provider takes no connection"));
  EXPECT_EQ(check_connection_fields("unknown", {}, ConnectionMode::Entry, directory).error(),
            ModelError::invalid_value("provider takes no connection"));
}

TEST_F(CredentialTest, StoredBlobsRoundTripAndOlderFormsAreNormalised) {
  auto blob = verify_provider_connection("fielded", {{"token", "t\"ok"}, {"region", "eu"}}, directory);
  ASSERT_TRUE(blob) << blob.error().message();
  EXPECT_EQ(blob->view(), R"({"v":2,"provider":"fielded","fields":{"region":"eu","token":"t\"ok"}})");
  EXPECT_EQ(verify_provider_connection("fielded", {{"region", "eu"}, {"token", "t\"ok"}}, directory)->view(),
            blob->view());
  auto loaded = load_connection_fields("fielded", blob->view(), directory);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->at("token").view(), "t\"ok");
  EXPECT_EQ(parse_credential_blob("fielded", R"([2,"fielded",{"region":"us","region":"eu"}])")->at("region").view(),
            "eu");
  for (std::string_view bad :
       {R"({"v":1,"provider":"fielded","fields":{}})", R"({"v":2,"provider":"other","fields":{}})",
        R"({"v":2,"provider":"fielded","fields":{},"x":1})", R"({"v":2,"v":2,"provider":"fielded","fields":{}})",
        R"({"v":2,"provider":"fielded"})", R"({"v":2,"provider":"fielded","fields":{"a":1}})",
        R"({"v":2,"provider":"fielded","fields":{}} x)"}) {
    EXPECT_EQ(parse_credential_blob("fielded", bad).error(), ModelError::invalid_value("connection")) << bad;
  }
  // Escaped quotes double in the written text, which then passes 4096 bytes.
  EXPECT_EQ(verify_provider_connection(
                "fielded", {{"region", std::string(1024, '"')}, {"token", std::string(1024, '"')}}, directory)
                .error(),
            ModelError::invalid_value("connection"));

  // A version 1 text comes back as version 2, fields in name order.
  auto normalized = normalize_stored_connection(
      "crm", R"({"v":1,"url":"https://A.crm.example/","key":"cid","secret":"cs"})", directory);
  ASSERT_TRUE(normalized) << normalized.error().message();
  EXPECT_EQ(
      normalized->view(),
      R"({"v":2,"provider":"crm","fields":{"client_id":"cid","client_secret":"cs","instance_url":"https://a.crm.example"}})");
  EXPECT_EQ(parse_oauth_credential("crm", normalized->view(), directory)->client_secret.view(), "cs");
  EXPECT_EQ(
      parse_oauth_credential("crm", R"({"v":1,"url":"https://a.crm.example","key":"a:b","secret":"s"})", directory)
          .error(),
      ModelError::invalid_value("oauth credential"));
  EXPECT_EQ(normalize_stored_connection("keyed", "anything", directory).error(),
            ModelError::invalid_value("provider takes no connection"));
}

ProviderHttpRequest request_to(std::string url) {
  ProviderHttpRequest request;
  request.url = std::move(url);
  return request;
}

TEST(ProviderAuth, PlacesTheSecretWhereTheProviderExpectsIt) {
  const auto refused = ModelError::invalid_value("provider authentication");
  {
    auto request = request_to("https://api.example/v1");
    request.headers = {{"Authorization", "x"}};
    EXPECT_EQ(apply_provider_auth(request, HeaderAuth{"authorization", "Bearer "}, "k").error(), refused);
    auto empty = request_to("https://api.example/v1");
    EXPECT_EQ(apply_provider_auth(empty, HeaderAuth{"X-Key", ""}, "").error(), refused);
    auto fine = request_to("https://api.example/v1");
    ASSERT_TRUE(apply_provider_auth(fine, HeaderAuth{"Authorization", "Bearer "}, "k1"));
    EXPECT_EQ(fine.headers.back().second.view(), "Bearer k1");
  }
  {
    auto fragment = request_to("https://api.example/v1#top");
    EXPECT_EQ(apply_provider_auth(fragment, QueryAuth{"api_key"}, "k").error(), refused);
    auto open = request_to("https://api.example/v1?");
    ASSERT_TRUE(apply_provider_auth(open, QueryAuth{"api_key"}, "k /1"));
    EXPECT_EQ(open.url.view(), "https://api.example/v1?&api_key=k%20%2F1");
    for (std::string url : {"https://api.example/v1?api_key=x", "https://api.example/v1?a=1&api_key"}) {
      auto taken = request_to(url);
      EXPECT_EQ(apply_provider_auth(taken, QueryAuth{"api_key"}, "k").error(), refused) << url;
    }
    auto other_case = request_to("https://api.example/v1?API_KEY=x");
    EXPECT_TRUE(apply_provider_auth(other_case, QueryAuth{"api_key"}, "k"));
  }
  {
    auto request = request_to("https://api.example/");
    EXPECT_EQ(apply_provider_auth(request, BasicAuth{"x", true}, "us:er").error(), refused);
    ASSERT_TRUE(apply_provider_auth(request, BasicAuth{"pa:ss", true}, "user"));
    EXPECT_EQ(request.headers.back().second.view(), "Basic dXNlcjpwYTpzcw==");
  }
  {
    auto request = request_to("https://api.example/");
    EXPECT_TRUE(apply_provider_auth(request, CustomHeadersAuth{}, "  "));
    EXPECT_TRUE(request.headers.empty());
    ASSERT_TRUE(apply_provider_auth(request, CustomHeadersAuth{}, R"({"X-A":"1","X-B":"2"})"));
    EXPECT_EQ(request.headers.size(), 2u);
    EXPECT_EQ(apply_provider_auth(request, CustomHeadersAuth{}, "[1]").error(),
              ModelError::invalid_value("provider credential"));
    EXPECT_EQ(apply_provider_auth(request, DelegatedAuth{"oauth"}, "k").error(), refused);
  }
}

TEST(ProviderAuth, ConnectionFieldsGoIntoHeadersQueryBodyAndPath) {
  const std::string blob = R"({"v":2,"provider":"p","fields":{"account":"a/b","token":"t1","user":"u","region":".."}})";
  const auto refused = ModelError::invalid_value("provider authentication");
  auto request = request_to("https://{account}.api.example/v1/{account}/items?x={account}");
  request.body = platform::json::Value(platform::json::Object{{"q", 1}});
  const FieldsAuth auth{"p",
                        {FieldInHeader{"token", "Authorization", "Token "}, FieldInQuery{"user", "user"},
                         FieldInBody{"token", "token"}, FieldInPath{"account", "account"}}};
  ASSERT_TRUE(apply_provider_auth(request, auth, blob));
  EXPECT_EQ(request.url.view(), "https://a%2Fb.api.example/v1/a%2Fb/items?x={account}&user=u");
  EXPECT_EQ(request.headers.back().second.view(), "Token t1");
  EXPECT_EQ(std::get<platform::json::Value>(request.body),
            platform::json::Value(platform::json::Object{{"q", 1}, {"token", "t1"}}));

  auto dotted = request_to("https://api.example/{region}");
  EXPECT_EQ(apply_provider_auth(dotted, FieldsAuth{"p", {FieldInPath{"region", "region"}}}, blob).error(), refused);
  auto no_body = request_to("https://api.example/");
  EXPECT_EQ(apply_provider_auth(no_body, FieldsAuth{"p", {FieldInBody{"token", "token"}}}, blob).error(), refused);
  auto missing = request_to("https://api.example/");
  EXPECT_EQ(apply_provider_auth(missing, FieldsAuth{"p", {FieldInQuery{"absent", "a"}}}, blob).error(), refused);
  auto other = request_to("https://api.example/");
  EXPECT_EQ(apply_provider_auth(other, FieldsAuth{"q", {FieldInQuery{"user", "u"}}}, blob).error(), refused);
  auto basic = request_to("https://api.example/");
  ASSERT_TRUE(apply_provider_auth(basic, FieldsAuth{"p", {FieldsAsBasic{"user", "token"}}}, blob));
  EXPECT_EQ(basic.headers.back().second.view(), "Basic dTp0MQ==");
}

}  // namespace
}  // namespace korvell::connector_kit
