#include <gtest/gtest.h>

#include "connector_kit/preview_token.hpp"
#include "platform/crypto/sha256.hpp"
#include "platform/encoding/base64.hpp"
#include "platform/json/read.hpp"
#include "platform/json/write.hpp"

namespace korvell::connector_kit {
namespace {

namespace json = platform::json;
using model::ModelError;

PreviewKey key_of(std::uint8_t fill) {
  PreviewKey key;
  key.fill(fill);
  return key;
}

PreviewClaims enrichment_claims() {
  PreviewClaims claims;
  claims.workspace_id = "ws_1";
  claims.intent_id = "int_1";
  claims.fingerprint = "fp_abc";
  claims.paid_call_preview_hash = "h";
  claims.max_calls = 100'000;
  claims.expires_at = 1'000;
  claims.selection_mode = model::EnrichmentRunMode{model::RunModeFirst{25}};
  claims.outcome_scope = OutcomeScopeError{};
  return claims;
}

TEST(PreviewToken, SignsAndVerifiesTheClaims) {
  const auto claims = enrichment_claims();
  EXPECT_EQ(
      preview_claims_json(claims),
      R"({"workspace_id":"ws_1","intent_id":"int_1","fingerprint":"fp_abc","paid_call_preview_hash":"h","max_calls":100000,"expires_at":1000,"job_kind":"enrichment","table_id":null,"max_pages":null,"max_rows":null,"config_hash":null,"field_id":null,"selection_mode":{"kind":"first","count":25},"selection_cutoff_ms":null,"force":null,"outcome_scope":{"kind":"error"}})");
  auto token = sign_preview_token(claims, key_of(1));
  ASSERT_TRUE(token);
  EXPECT_EQ(sign_preview_token(claims, key_of(1)), token);
  EXPECT_EQ(verify_preview_token(key_of(1), *token, 1'000), claims);
  EXPECT_EQ(verify_preview_token(key_of(1), *token, 1'001).error(), ModelError::invalid_value("preview token expired"));
  EXPECT_EQ(verify_preview_token(key_of(2), *token, 0).error(), ModelError::invalid_value("preview token"));

  std::string changed = *token;
  changed[5] = changed[5] == 'A' ? 'B' : 'A';
  const std::size_t dot = token->find('.');
  for (const std::string& bad : {changed, *token + "=", token->substr(0, dot) + "=" + token->substr(dot),
                                 token->substr(0, dot), std::string("short.token")}) {
    EXPECT_EQ(verify_preview_token(key_of(1), bad, 0).error(), ModelError::invalid_value("preview token")) << bad;
  }
}

TEST(PreviewToken, ClaimsChecks) {
  auto too_many = enrichment_claims();
  too_many.max_calls = 100'001;
  EXPECT_EQ(sign_preview_token(too_many, key_of(1)).error(), ModelError::invalid_value("enrichment preview caps"));

  PreviewClaims list = enrichment_claims();
  list.job_kind = PreviewJobKind::ListImport;
  list.max_pages = 3;
  list.max_rows = 500;
  list.max_calls = 3;
  EXPECT_TRUE(sign_preview_token(list, key_of(1)));
  list.max_calls = 4;
  EXPECT_EQ(sign_preview_token(list, key_of(1)).error(), ModelError::invalid_value("list import preview caps"));

  PreviewClaims action = enrichment_claims();
  action.job_kind = PreviewJobKind::ProviderAction;
  action.selection_mode.reset();
  action.outcome_scope.reset();
  action.max_calls = 1;
  action.route = json::Value(json::Object{{"to", "x"}});
  auto signed_action = sign_preview_token(action, key_of(1));
  ASSERT_TRUE(signed_action);
  EXPECT_EQ(verify_preview_token(key_of(1), *signed_action, 0), action);
  action.force = false;
  EXPECT_EQ(sign_preview_token(action, key_of(1)).error(), ModelError::invalid_value("provider action preview caps"));

  auto bound = enrichment_claims();
  bound.credential_binding = PreviewCredentialBinding{"key-1", 2};
  EXPECT_EQ(sign_preview_token(bound, key_of(1)).error(), ModelError::invalid_value("preview credential binding"));
  bound.credential_binding = PreviewCredentialBinding{"key_1", 0};
  EXPECT_EQ(sign_preview_token(bound, key_of(1)).error(), ModelError::invalid_value("preview credential binding"));
  bound.credential_binding = PreviewCredentialBinding{};
  auto token = sign_preview_token(bound, key_of(1));
  ASSERT_TRUE(token);
  EXPECT_EQ(verify_preview_token(key_of(1), *token, 0)->credential_binding, PreviewCredentialBinding{});
}

TEST(RunSelectionJson, TaggedObjectsReadInAnyOrder) {
  const auto mode = [](std::string_view text) { return run_mode_from_json(*json::parse(text)); };
  EXPECT_EQ(mode(R"({"count":25,"kind":"first"})"), (model::EnrichmentRunMode{model::RunModeFirst{25}}));
  EXPECT_EQ(json::write(run_mode_json(*mode(R"({"count":25,"kind":"first"})"))), R"({"kind":"first","count":25})");
  EXPECT_EQ(mode(R"({"kind":"range","start":10})"), std::nullopt);
  EXPECT_EQ(mode(R"({"kind":"all","count":3})"), (model::EnrichmentRunMode{model::RunModeAll{}}));
  EXPECT_EQ(mode(R"({"kind":"record","record_id":7})"), std::nullopt);
  EXPECT_EQ(mode(R"({"kind":"first","count":-1})"), std::nullopt);

  const auto scope = [](std::string_view text) {
    return outcome_scope_from_json(*json::parse(text, json::ReadOptions{json::DuplicateMembers::KeepAll}));
  };
  EXPECT_EQ(scope(R"({"kind":"error"})"), EnrichmentOutcomeScope(OutcomeScopeError{}));
  EXPECT_EQ(scope(R"({"kind":"error","class":"error_provider"})"),
            EnrichmentOutcomeScope(OutcomeScopeError{OutcomeErrorClass::ErrorProvider}));
  EXPECT_EQ(scope(R"({"kind":"error","class":"rate_limited"})"), std::nullopt);
  EXPECT_EQ(scope(R"({"kind":"Stopped"})"), std::nullopt);
  EXPECT_EQ(scope(R"({"kind":"stopped","kind":"stopped"})"), std::nullopt);
  EXPECT_EQ(json::write(outcome_scope_json(OutcomeScopeError{})), R"({"kind":"error"})");

  // A payload without "job_kind", its members in another order and spaced,
  // reads as an enrichment.
  const std::string text =
      R"({ "max_calls": 5, "expires_at": 9, "workspace_id": "w", "intent_id": "i", "fingerprint": "f",
           "paid_call_preview_hash": "h", "selection_mode": null, "unknown": [1] })";
  const auto key = key_of(3);
  const auto mac = platform::crypto::hmac_sha256(key, platform::as_bytes(text));
  using platform::encoding::Base64;
  const std::string token = platform::encoding::base64_encode(platform::as_bytes(text), Base64::url_safe_no_pad) + "." +
                            platform::encoding::base64_encode(mac, Base64::url_safe_no_pad);
  auto claims = verify_preview_token(key, token, 0);
  ASSERT_TRUE(claims) << claims.error().message();
  EXPECT_EQ(claims->job_kind, PreviewJobKind::Enrichment);
  EXPECT_EQ(claims->max_calls, 5u);
  EXPECT_EQ(claims->selection_mode, std::nullopt);
}

}  // namespace
}  // namespace korvell::connector_kit
