#include "model/user_error.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvell::model {
namespace {

constexpr std::string_view kGeneric = "Korvell could not complete that action.";
constexpr std::string_view kRecovery = "Korvell storage recovery is required.";

struct Case {
  ModelError error;
  std::string_view code;
  std::string_view message;
};

// One error of every kind, in kind order, with what a storage failure shows.
std::vector<Case> storage_cases() {
  return {
      {ModelError::EmptyId{"table"}, "KORVELL_INVALID_INPUT", kGeneric},
      {ModelError::EmptyValue{"name"}, "KORVELL_INVALID_INPUT", kGeneric},
      {ModelError::InvalidValue{"field"}, "KORVELL_INVALID_INPUT", kGeneric},
      {ModelError::InvalidFormulaExpression{"=SECRET(1)"}, "KORVELL_INVALID_INPUT", kGeneric},
      {ModelError::InvalidJsonCell{"$.a", "bad"}, "KORVELL_INVALID_INPUT", kGeneric},
      {ModelError::InvalidSchemaVersion{3, 4}, "KORVELL_SCHEMA_ERROR", kGeneric},
      {ModelError::SchemaTooNew{70, 62}, "KORVELL_SCHEMA_TOO_NEW", kGeneric},
      {ModelError::StorageFailed{}, "KORVELL_STORAGE_ERROR", kGeneric},
      {ModelError::ProviderTransport{ProviderTransportFailure::PostDispatchTimeout}, "KORVELL_PROVIDER_TRANSPORT_ERROR",
       kGeneric},
      {ModelError::StorageRecoveryRequired{}, "KORVELL_STORAGE_RECOVERY_REQUIRED", kRecovery},
      {ModelError::IntegrationParameterMismatch{}, "KORVELL_INTEGRATION_PARAMETER_MISMATCH", kGeneric},
      {ModelError::IntegrationSpendCapExceeded{}, "KORVELL_SPEND_CAP_EXCEEDED", kGeneric},
      {ModelError::AuthorizationRevoked{}, "KORVELL_AUTH_UNAUTHORIZED", kGeneric},
      {ModelError::CloudOnlyCredential{}, "KORVELL_CLOUD_ONLY_CREDENTIAL", kGeneric},
      {ModelError::EntropyUnavailable{}, "KORVELL_ENTROPY_UNAVAILABLE", kGeneric},
      {ModelError::ParentMismatch{"a", "b"}, "KORVELL_CONFLICT", kGeneric},
      {ModelError::UnknownChoice{"x", {"y"}}, "KORVELL_INVALID_INPUT", kGeneric},
      {ModelError::FieldInUse{}, "KORVELL_INVALID_INPUT", kGeneric},
      {ModelError::FieldLabelTaken{"fld_1"}, "KORVELL_INVALID_INPUT", kGeneric},
      {ModelError::UpstreamNotRun{}, "KORVELL_INVALID_INPUT", kGeneric},
      {ModelError::MissingInput{"url", "fetch"}, "KORVELL_INVALID_INPUT", kGeneric},
      {ModelError::UnresolvedName{"Nmae", {"Name"}}, "KORVELL_INVALID_INPUT", kGeneric},
      {ModelError::InvalidArgument{std::nullopt, "bad"}, "KORVELL_INVALID_INPUT", kGeneric},
      {ModelError::Kit{std::string(kKitOwnsColumnReason), "CRM"}, "KORVELL_INVALID_INPUT", kGeneric},
  };
}

TEST(UserErrorFromStorage, EveryKindHasItsCodeAndSentence) {
  auto cases = storage_cases();
  ASSERT_EQ(cases.size(), 24u);  // a new kind must be mapped here too
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    ASSERT_EQ(static_cast<std::size_t>(c.error.kind()), i);
    SCOPED_TRACE(model_error_kind_name(c.error.kind()));
    EXPECT_EQ(user_error_from_storage(c.error), user_error(c.code, c.message));
    EXPECT_EQ(user_error_code_of(c.error.kind()), c.code);
  }
}

TEST(UserErrorFromStorage, ExportLimitsAreOrdinaryInvalidInput) {
  EXPECT_EQ(user_error_from_storage(ModelError::invalid_value("export rows")).code, "KORVELL_INVALID_INPUT");
}

TEST(ExportUserError, LimitsAreTheTooLargeExportAndTheRestFollowStorage) {
  const UserError too_large{"KORVELL_EXPORT_TOO_LARGE", "This export is over 100,000 rows or 50 MB."};
  EXPECT_EQ(export_user_error(ModelError::invalid_value("export rows")), too_large);
  EXPECT_EQ(export_user_error(ModelError::invalid_value("export size")), too_large);
  // Only the exact subjects count as the limits.
  EXPECT_EQ(export_user_error(ModelError::invalid_value("export")), user_error("KORVELL_INVALID_INPUT", kGeneric));
  EXPECT_EQ(export_user_error(ModelError::empty_value("export rows")), user_error("KORVELL_INVALID_INPUT", kGeneric));
  for (const auto& c : storage_cases()) {
    SCOPED_TRACE(model_error_kind_name(c.error.kind()));
    EXPECT_EQ(export_user_error(c.error), user_error(c.code, c.message));
  }
}

TEST(UserErrorTexts, CodesAndSentencesAreTheShownOnes) {
  struct Text {
    std::string_view constant;
    std::string_view expected;
  };
  const Text texts[] = {
      {user_error_code::kExportFile, "KORVELL_EXPORT_FILE"},
      {user_error_text::kExportFile, "Korvell could not write the export file."},
      {user_error_code::kExportStalePreview, "KORVELL_EXPORT_STALE_PREVIEW"},
      {user_error_text::kExportStalePreview, "The export changed. Preview it again before saving."},
      {user_error_text::kWorkspaceAccessUnavailable, "Workspace access is unavailable."},
      {user_error_code::kAuthStoreLockPoisoned, "KORVELL_AUTH_STORE_LOCK_POISONED"},
      {user_error_text::kWorkspaceUnavailableRestart, "The workspace is unavailable. Restart Korvell."},
      {user_error_code::kInternalError, "KORVELL_INTERNAL_ERROR"},
      {user_error_text::kWorkspaceStoreUnavailable, "Workspace store is unavailable."},
  };
  for (const auto& t : texts) EXPECT_EQ(t.constant, t.expected);
}

}  // namespace
}  // namespace korvell::model
