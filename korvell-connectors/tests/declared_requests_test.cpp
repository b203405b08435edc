#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "connector_fixture.hpp"
#include "declaration_fixture.hpp"

namespace korvell::connectors {
namespace {

using testing::compact;
using testing::error_text;
using testing::json_of;
using testing::kShopDeclaration;
using testing::loaded_declaration;
using testing::provider_over;

std::string url_of(const connector_kit::ProviderRequest& request) { return std::string(request.url.view()); }

std::string body_of(const connector_kit::ProviderRequest& request) {
  const auto* body = std::get_if<json::Value>(&request.body);
  return body == nullptr ? "" : compact(*body);
}

std::string header_names(const connector_kit::ProviderRequest& request) {
  std::string out;
  for (const auto& [name, value] : request.headers) out += name + ":" + std::string(value.view()) + ";";
  return out;
}

// One call through both operations: the full build and the dry build.
struct RequestCase {
  std::string_view name;
  std::string_view method;
  std::string_view inputs;
  std::string_view url;          // of the full build
  std::string_view body;         // compact; empty for none
  std::string_view full_error;   // empty: the full build succeeds
  std::string_view build_error;  // empty: the dry build succeeds
};

constexpr std::string_view kBase = "https://api.shop.test";

const RequestCase kRequestCases[] = {
    {"an id segment from a number, a text segment trimmed and encoded, the first choice and the fixed text", "person",
     R"({"person_id": 42, "slug": "  a b  "})", "/people/42/a%20b?region=eu&format=json", "", "", ""},
    {"query fields in field order, a comma encoded, a list as its compact JSON", "person",
     R"({"person_id": "p1", "slug": "s", "list": "a,b", "tags": "x, y", "region": "us"})",
     "/people/p1/s?list_name=a%2Cb&tags=%5B%22x%22%2C%22y%22%5D&region=us&format=json", "", "", ""},
    {"an id segment refuses a slash, labelled with the wire name", "person", R"({"person_id": "a/b", "slug": "s"})", "",
     "", "invalid person_id", "invalid person_id"},
    {"a text segment refuses a parent step", "person", R"({"person_id": "p", "slug": ".."})", "", "", "invalid slug",
     "invalid slug"},
    {"an optional path input is still needed", "person", R"({"person_id": "p"})", "", "", "invalid slug",
     "invalid slug"},
    {"a choice outside its choices", "person", R"({"person_id": "p", "slug": "s", "region": "asia"})", "", "",
     "invalid region", "invalid region"},
    {"a GET input without a field refuses a usable value", "person", R"({"person_id": "p", "slug": "s", "extra": "x"})",
     "", "", "invalid declared request field", ""},
    {"a GET input without a field skips a blank value", "person", R"({"person_id": "p", "slug": "s", "extra": "  "})",
     "/people/p/s?region=eu&format=json", "", "", ""},
    {"a POST without body inputs sends an empty object", "ping", R"({"unknown": 1})", "/ping", "{}", "", ""},
    {"the later of two fields with one wire name wins at the first's place", "create",
     R"({"name": "A", "nick": "B", "count": "7"})", "/people", R"({"name":"B","count":7})", "", ""},
    {"no one-of group complete refuses the dry build only", "create", R"({"count": 1})", "/people", R"({"count":1})",
     "", "invalid name or nick"},
    {"a required body input without a value", "create", R"({"name": "A"})", "", "", "invalid count", "invalid count"},
    {"inputs that are not an object leave every input absent", "create", R"(["name"])", "", "", "invalid count",
     "invalid name or nick"},
    {"inputs without a field are sent by their declared type, required ones first", "typed",
     R"({"on": "TRUE", "ratio": "0.5", "filter": {"x": 1}, "flags": ["a"], "size": " 5 "})", "/typed",
     R"({"size":5,"flags":["a"],"filter":{"x":1},"ratio":0.5,"on":true})", "", ""},
    {"a typed input of another JSON type is left out", "typed", R"({"size": 5, "filter": "x", "flags": {}})", "/typed",
     R"({"size":5})", "", ""},
    {"a required typed input that does not convert", "typed", R"({"size": "five"})", "", "", "invalid size",
     "invalid size"},
    {"a removed method", "old", "{}", "", "", "invalid connector_method_removed", "invalid connector_method_removed"},
    {"an unknown method", "nope", "{}", "", "", "invalid integration method", "invalid integration method"},
};

TEST(DeclaredRequests, BuildsAndChecksEveryDeclaredShape) {
  auto shop = provider_over(loaded_declaration(kShopDeclaration));
  for (const RequestCase& c : kRequestCases) {
    SCOPED_TRACE(std::string(c.name));
    const json::Value inputs = json_of(c.inputs);
    auto request = shop->full_request(c.method, inputs);
    if (c.full_error.empty()) {
      ASSERT_TRUE(request.has_value()) << error_text(request.error());
      EXPECT_EQ(url_of(*request), std::string(kBase) + std::string(c.url));
      EXPECT_EQ(body_of(*request), c.body);
    } else {
      ASSERT_FALSE(request.has_value());
      EXPECT_EQ(error_text(request.error()), c.full_error);
    }
    auto dry = shop->build_request(c.method, inputs);
    if (c.build_error.empty()) {
      EXPECT_TRUE(dry.has_value()) << error_text(dry.error());
    } else {
      ASSERT_FALSE(dry.has_value());
      EXPECT_EQ(error_text(dry.error()), c.build_error);
    }
  }
}

TEST(DeclaredRequests, HeadersAndBaseAddress) {
  auto shop = provider_over(loaded_declaration(kShopDeclaration), "shop", "https://fake.test///");
  auto post = shop->full_request("ping", json_of("{}"));
  ASSERT_TRUE(post.has_value());
  EXPECT_EQ(url_of(*post), "https://fake.test/ping");
  EXPECT_EQ(post->method, HttpVerb::Post);
  EXPECT_EQ(header_names(*post), "Accept:application/json;Content-Type:application/json;");

  auto get = shop->full_request("person", json_of(R"({"person_id": "p", "slug": "s"})"));
  ASSERT_TRUE(get.has_value());
  EXPECT_EQ(header_names(*get), "Accept:application/json;");
  EXPECT_TRUE(std::holds_alternative<std::monostate>(get->body));
}

TEST(DeclaredRequests, WithoutADeclarationEveryOperationRefuses) {
  auto gone = provider_over(nullptr);
  EXPECT_EQ(error_text(gone->full_request("person", json_of("{}")).error()), "invalid integration declaration");
  EXPECT_EQ(error_text(gone->build_request("person", json_of("{}")).error()), "invalid integration declaration");
  EXPECT_EQ(gone->provider_identity(), (connector_kit::ProviderIdentity{"shop", false}));
  EXPECT_TRUE(gone->method_ids().empty());
  EXPECT_EQ(gone->result_contract("person"), nullptr);
  EXPECT_FALSE(gone->method_removed("old"));
}

// A provider with code of its own: a body of its own or none at all, and an
// input check, as the tests set them.
class HookedShop : public DeclaredProvider {
 public:
  using DeclaredProvider::DeclaredProvider;
  std::optional<json::Value> body;
  bool refuse_input = false;
  bool refuse_body = false;

 protected:
  model::ModelResult<void> check_input(std::string_view, const json::Value&) const override {
    if (refuse_input) return std::unexpected(model::ModelError::invalid_value("hooked input"));
    return {};
  }
  model::ModelResult<std::optional<json::Value>> build_body(std::string_view, const json::Value&) const override {
    if (refuse_body) return std::unexpected(model::ModelError::invalid_value("hooked body"));
    return body;
  }
  std::vector<std::pair<std::string, std::string>> request_headers() const override { return {{"shop-version", "2"}}; }
};

std::shared_ptr<HookedShop> hooked() {
  auto declaration = loaded_declaration(kShopDeclaration);
  return std::make_shared<HookedShop>(
      "shop", [declaration] { return declaration.get(); }, std::nullopt);
}

TEST(DeclaredRequests, AHookBodyReplacesEveryDeclaredFieldQueryIncluded) {
  auto shop = hooked();
  shop->body = json_of(R"({"q": 1})");
  const json::Value inputs = json_of(R"({"person_id": "p", "slug": "s", "list": "l", "extra": "x"})");
  auto request = shop->full_request("person", inputs);
  ASSERT_TRUE(request.has_value()) << error_text(request.error());
  EXPECT_EQ(url_of(*request), "https://api.shop.test/people/p/s");
  EXPECT_EQ(body_of(*request), R"({"q":1})");
  EXPECT_EQ(header_names(*request), "Accept:application/json;shop-version:2;Content-Type:application/json;");
  // The dry build takes the hook's body as the end of its checks.
  EXPECT_TRUE(shop->build_request("create", json_of(R"({"name": "A"})")).has_value());
}

TEST(DeclaredRequests, ANullHookBodyMeansNoBodyAndNoContentType) {
  auto shop = hooked();
  shop->body = json::Value(nullptr);
  auto request = shop->full_request("create", json_of(R"({"name": "A", "count": 1})"));
  ASSERT_TRUE(request.has_value());
  EXPECT_TRUE(std::holds_alternative<std::monostate>(request->body));
  EXPECT_EQ(header_names(*request), "Accept:application/json;shop-version:2;");
}

TEST(DeclaredRequests, TheInputCheckRunsBeforeThePathAndTheBodyHookAfterIt) {
  auto shop = hooked();
  shop->refuse_input = true;
  shop->refuse_body = true;
  EXPECT_EQ(error_text(shop->full_request("person", json_of("{}")).error()), "invalid hooked input");
  EXPECT_EQ(error_text(shop->build_request("person", json_of("{}")).error()), "invalid hooked input");
  shop->refuse_input = false;
  EXPECT_EQ(error_text(shop->full_request("person", json_of("{}")).error()), "invalid person_id");
  EXPECT_EQ(error_text(shop->full_request("person", json_of(R"({"person_id": "p", "slug": "s"})")).error()),
            "invalid hooked body");
  // The one-of groups come before the input check in the dry build.
  shop->refuse_input = true;
  EXPECT_EQ(error_text(shop->build_request("create", json_of("{}")).error()), "invalid name or nick");
}

}  // namespace
}  // namespace korvell::connectors

namespace korvell::connectors {
namespace {

TEST(DeclaredCallInputs, AnInstanceProviderTakesItsAddressIntoTheInputs) {
  auto bison = testing::provider_over(testing::loaded_declaration(testing::kInstanceDeclaration), "bison");
  const std::optional<std::string> none;
  const std::optional<std::string> address = "https://mail.acme.test";
  EXPECT_EQ(error_text(bison->effective_inputs("tags", json_of("[]"), none).error()), "invalid instance url");
  EXPECT_EQ(error_text(bison->effective_inputs("tags", json_of("[]"), address).error()), "invalid provider input");
  auto kept = bison->effective_inputs("tags", json_of(R"({"instance_url": "old", "x": 1})"), address);
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(compact(*kept), R"({"instance_url":"https://mail.acme.test","x":1})");
  auto added = bison->effective_inputs("tags", json_of(R"({"x": 1})"), address);
  ASSERT_TRUE(added.has_value());
  EXPECT_EQ(compact(*added), R"({"x":1,"instance_url":"https://mail.acme.test"})");
  EXPECT_EQ(error_text(bison->checked_inputs("tags", json_of("{}")).error()), "invalid connection");
  EXPECT_EQ(error_text(bison->effective_inputs("nope", json_of("{}"), address).error()), "invalid integration method");
}

TEST(DeclaredCallInputs, AKeyedProviderIgnoresAnAddressAndKeepsItsInputs) {
  auto shop = testing::provider_over(testing::loaded_declaration(kShopDeclaration));
  auto same = shop->effective_inputs("ping", json_of("[1]"), std::string("https://x.test"));
  ASSERT_TRUE(same.has_value());
  EXPECT_EQ(compact(*same), "[1]");
  EXPECT_EQ(compact(*shop->checked_inputs("ping", json_of(R"({"a": 1})"))), R"({"a":1})");
  EXPECT_EQ(error_text(shop->checked_inputs("create", json_of("{}")).error()), "invalid name or nick");
  auto gone = testing::provider_over(nullptr);
  EXPECT_EQ(error_text(gone->checked_inputs("ping", json_of("{}")).error()), "invalid integration declaration");
  EXPECT_EQ(error_text(gone->effective_inputs("ping", json_of("{}"), std::nullopt).error()),
            "invalid integration declaration");
}

}  // namespace
}  // namespace korvell::connectors
