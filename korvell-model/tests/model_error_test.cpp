#include "model/model_error.hpp"

#include <gtest/gtest.h>

namespace korvell::model {
namespace {

TEST(ModelError, MessagesOfEveryKind) {
  struct Case {
    ModelError error;
    std::string message;
    std::string kind_name;
  };
  const std::vector<Case> cases = {
      {ModelError::EmptyId{"table"}, "table id cannot be empty", "table"},
      {ModelError::EmptyValue{"name"}, "name cannot be empty", "name"},
      {ModelError::InvalidValue{"json path"}, "invalid json path", "json path"},
      {ModelError::InvalidValue{"custom http key"}, "invalid custom http key", "custom http key"},
      {ModelError::InvalidValue{"custom http key origin"},
       "Enter the key again to allow this HTTP request to use it for this host and port.", "custom http key origin"},
      {ModelError::InvalidFormulaExpression{"unexpected token"}, "invalid formula expression: unexpected token",
       "InvalidFormulaExpression"},
      {ModelError::InvalidJsonCell{"$.a", "too deep"}, "invalid json cell at $.a: too deep", "InvalidJsonCell"},
      {ModelError::InvalidSchemaVersion{3, 4}, "invalid schema version: expected 3, got 4", "InvalidSchemaVersion"},
      {ModelError::SchemaTooNew{12, 9}, "database schema version 12 is newer than this app supports (max 9)",
       "SchemaTooNew"},
      {ModelError::SchemaTooNew{4000000000u, 12345},
       "database schema version 4000000000 is newer than this app supports (max 12345)", "SchemaTooNew"},
      {ModelError::StorageFailed{}, "storage failed", "StorageFailed"},
      {ModelError::ProviderTransport{ProviderTransportFailure::PreDispatchDns}, "provider_pre_dispatch_dns",
       "ProviderTransport"},
      {ModelError::StorageRecoveryRequired{}, "storage recovery required", "StorageRecoveryRequired"},
      {ModelError::IntegrationParameterMismatch{},
       "idempotency parameter mismatch: same intent id with different request body", "IntegrationParameterMismatch"},
      {ModelError::IntegrationSpendCapExceeded{}, "provider spend cap exceeded", "IntegrationSpendCapExceeded"},
      {ModelError::AuthorizationRevoked{}, "authorization revoked", "AuthorizationRevoked"},
      {ModelError::CloudOnlyCredential{}, "provider key is cloud-only", "CloudOnlyCredential"},
      {ModelError::EntropyUnavailable{}, "secure randomness unavailable", "EntropyUnavailable"},
      {ModelError::ParentMismatch{"c_12", std::nullopt}, "commit parent mismatch: expected Some(\"c_12\"), got None",
       "ParentMismatch"},
      {ModelError::ParentMismatch{std::nullopt, "a\"b\\c\nd"},
       "commit parent mismatch: expected None, got Some(\"a\\\"b\\\\c\\nd\")", "ParentMismatch"},
      {ModelError::UnknownChoice{"x", {"A", "B"}}, "unknown choice", "UnknownChoice"},
      {ModelError::FieldInUse{{{"f_1", "Score"}}}, "field is read by 1 column(s)", "FieldInUse"},
      {ModelError::FieldLabelTaken{"f_2"}, "field label taken", "FieldLabelTaken"},
      {ModelError::UpstreamNotRun{{{"f_1", "A"}, {"f_2", "B"}}}, "upstream_not_run: 2 column(s) have not run",
       "UpstreamNotRun"},
      {ModelError::MissingInput{"domain", "Find email"}, "Find email needs domain", "MissingInput"},
      {ModelError::UnresolvedName{"Sales", {"Sales 1", "Sales 2"}}, "unresolved name", "UnresolvedName"},
      {ModelError::InvalidArgument{"limit", "too large"}, "invalid tool argument", "InvalidArgument"},
      {ModelError::Kit{std::string(kKitOwnsColumnReason), "Lead finder"},
       "This column belongs to a Kit. Detach the Kit to edit it.", "Kit"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.message(), c.message);
    EXPECT_EQ(model_error_display(c.error), c.message);
    EXPECT_EQ(c.error.kind_name(), c.kind_name) << c.message;
  }
}

TEST(ModelError, DetailOnlyForColumnListsAndKits) {
  struct Case {
    ModelError error;
    std::optional<std::string> detail;
  };
  const std::vector<Case> cases = {
      {ModelError::FieldInUse{{{"f_1", "Score"}}}, "Score reads this field. Edit or delete it first."},
      {ModelError::FieldInUse{{{"f_1", "Score"}, {"f_2", "Summary"}}},
       "Score, Summary read this field. Edit or delete them first."},
      {ModelError::UpstreamNotRun{{{"f_1", "A"}, {"f_2", "B"}}},
       "Run A, B first, or run this column with its upstream."},
      {ModelError::Kit{std::string(kKitOwnsColumnReason), "Lead finder"},
       "This column belongs to a Kit. Detach the Kit to edit it. Kit: Lead finder."},
      {ModelError::Kit{std::string(kKitReadsFieldReason), ""}, std::nullopt},
      {ModelError::StorageFailed{}, std::nullopt},
      {ModelError::InvalidValue{"field"}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.detail(), c.detail) << c.error.message();
    EXPECT_EQ(model_error_detail(c.error), c.detail);
  }
}

TEST(ModelError, KindsKeepTheirDeclaredOrder) {
  EXPECT_EQ(ModelError(ModelError::EmptyId{"x"}).kind(), ModelError::Kind::EmptyId);
  EXPECT_EQ(static_cast<int>(ModelError(ModelError::Kit{}).kind()), 23);
  EXPECT_EQ(static_cast<int>(ModelError(ModelError::ParentMismatch{}).kind()), 15);
  EXPECT_EQ(model_error_kind_name(ModelError::Kind::EntropyUnavailable), "EntropyUnavailable");
}

TEST(ProviderTransportFailure, CodesReadBackExactly) {
  for (int i = 0; i < 9; ++i) {
    auto failure = static_cast<ProviderTransportFailure>(i);
    EXPECT_EQ(parse_provider_transport_failure(provider_transport_failure_code(failure)), failure);
  }
  EXPECT_EQ(parse_provider_transport_failure("provider_invalid_success_body"),
            ProviderTransportFailure::InvalidSuccessBody);
  EXPECT_EQ(parse_provider_transport_failure("provider_pre_dispatch_connect"),
            ProviderTransportFailure::PreDispatchConnect);
  for (std::string_view refused :
       {"Provider_pre_dispatch_dns", " provider_pre_dispatch_dns", "provider_pre_dispatch_dns ", "", "provider"}) {
    EXPECT_EQ(parse_provider_transport_failure(refused), std::nullopt) << refused;
  }
}

TEST(ModelError, WorksAsTheErrorOfAResult) {
  auto fails = []() -> ModelResult<int> { return std::unexpected(ModelError::StorageFailed{}); };
  auto r = fails();
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().is<ModelError::StorageFailed>());
  EXPECT_EQ(r.error(), ModelError::storage_failed());
  EXPECT_NE(r.error(), ModelError::invalid_value("x"));
  EXPECT_EQ(ModelError::invalid_value("time zone").subject(), "time zone");
  EXPECT_EQ(ModelError(ModelError::StorageFailed{}).subject(), "");
}

}  // namespace
}  // namespace korvell::model
