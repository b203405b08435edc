// UserError: a failure as the user sees it, a stable "KORVELL_" code and one
// sentence. Every command of the runtime and cloud layers returns it. The
// codes and sentences used across the layers are named here, once, and the
// record model's errors are turned into them by the two mappers below.
#pragma once

#include <string>
#include <string_view>

#include "model/model_error.hpp"

namespace korvell::model {

struct UserError {
  std::string code;
  std::string message;
  bool operator==(const UserError&) const = default;
};

inline UserError user_error(std::string_view code, std::string_view message) {
  return UserError{std::string(code), std::string(message)};
}

namespace user_error_code {
inline constexpr std::string_view kInvalidInput = "KORVELL_INVALID_INPUT";
inline constexpr std::string_view kSchemaError = "KORVELL_SCHEMA_ERROR";
inline constexpr std::string_view kSchemaTooNew = "KORVELL_SCHEMA_TOO_NEW";
inline constexpr std::string_view kStorageError = "KORVELL_STORAGE_ERROR";
inline constexpr std::string_view kProviderTransportError = "KORVELL_PROVIDER_TRANSPORT_ERROR";
inline constexpr std::string_view kStorageRecoveryRequired = "KORVELL_STORAGE_RECOVERY_REQUIRED";
inline constexpr std::string_view kIntegrationParameterMismatch = "KORVELL_INTEGRATION_PARAMETER_MISMATCH";
inline constexpr std::string_view kSpendCapExceeded = "KORVELL_SPEND_CAP_EXCEEDED";
inline constexpr std::string_view kAuthUnauthorized = "KORVELL_AUTH_UNAUTHORIZED";
inline constexpr std::string_view kCloudOnlyCredential = "KORVELL_CLOUD_ONLY_CREDENTIAL";
inline constexpr std::string_view kEntropyUnavailable = "KORVELL_ENTROPY_UNAVAILABLE";
inline constexpr std::string_view kConflict = "KORVELL_CONFLICT";
inline constexpr std::string_view kInternalError = "KORVELL_INTERNAL_ERROR";
inline constexpr std::string_view kAuthStoreLockPoisoned = "KORVELL_AUTH_STORE_LOCK_POISONED";
inline constexpr std::string_view kExportFile = "KORVELL_EXPORT_FILE";
inline constexpr std::string_view kExportTooLarge = "KORVELL_EXPORT_TOO_LARGE";
inline constexpr std::string_view kExportStalePreview = "KORVELL_EXPORT_STALE_PREVIEW";
inline constexpr std::string_view kAuthRevoked = "KORVELL_AUTH_REVOKED";
inline constexpr std::string_view kAuthForbidden = "KORVELL_AUTH_FORBIDDEN";
inline constexpr std::string_view kAuthUnsigned = "KORVELL_AUTH_UNSIGNED";
inline constexpr std::string_view kWebhookNeedsCloud = "KORVELL_WEBHOOK_NEEDS_CLOUD";
}  // namespace user_error_code

namespace user_error_text {
inline constexpr std::string_view kActionFailed = "Korvell could not complete that action.";
inline constexpr std::string_view kRecoveryRequired = "Korvell storage recovery is required.";
inline constexpr std::string_view kWorkspaceStoreUnavailable = "Workspace store is unavailable.";
inline constexpr std::string_view kWorkspaceUnavailableRestart = "The workspace is unavailable. Restart Korvell.";
inline constexpr std::string_view kWorkspaceAccessUnavailable = "Workspace access is unavailable.";
inline constexpr std::string_view kExportFile = "Korvell could not write the export file.";
inline constexpr std::string_view kExportTooLarge = "This export is over 100,000 rows or 50 MB.";
inline constexpr std::string_view kExportStalePreview = "The export changed. Preview it again before saving.";
inline constexpr std::string_view kAccessChanged = "Access changed before this could run. Try again.";
inline constexpr std::string_view kRoleCannotChange = "This workspace role cannot make that change.";
inline constexpr std::string_view kSignInRequired = "Sign in required.";
inline constexpr std::string_view kInvalidRequest = "Something about that request was invalid. Try again.";
inline constexpr std::string_view kWebhookNeedsCloud = "Sync this workspace to Cloud to add rows from a webhook.";
}  // namespace user_error_text

// The InvalidValue subjects of an export over its row or byte limit.
inline constexpr std::string_view kExportRowsSubject = "export rows";
inline constexpr std::string_view kExportSizeSubject = "export size";

// The fixed code of each error kind: the invalid-input kinds give
// KORVELL_INVALID_INPUT, the others their own code (ParentMismatch is the
// conflict).
std::string_view user_error_code_of(ModelError::Kind kind);

// A storage failure as the user sees it: the kind's code, with the recovery
// sentence for StorageRecoveryRequired and the generic sentence otherwise.
UserError user_error_from_storage(const ModelError& error);
// The catalogue's name for the same conversion: every layer that answers with
// a pair converts record-model errors through this one table.
inline UserError model_error_to_user_error(const ModelError& error) { return user_error_from_storage(error); }

// The same for exports, where the row and size limits ("export rows",
// "export size") are the too-large export.
UserError export_user_error(const ModelError& error);

}  // namespace korvell::model
