#include "model/user_error.hpp"

namespace korvell::model {

std::string_view user_error_code_of(ModelError::Kind kind) {
  using K = ModelError::Kind;
  namespace code = user_error_code;
  switch (kind) {
    case K::InvalidSchemaVersion:
      return code::kSchemaError;
    case K::SchemaTooNew:
      return code::kSchemaTooNew;
    case K::StorageFailed:
      return code::kStorageError;
    case K::ProviderTransport:
      return code::kProviderTransportError;
    case K::StorageRecoveryRequired:
      return code::kStorageRecoveryRequired;
    case K::IntegrationParameterMismatch:
      return code::kIntegrationParameterMismatch;
    case K::IntegrationSpendCapExceeded:
      return code::kSpendCapExceeded;
    case K::AuthorizationRevoked:
      return code::kAuthUnauthorized;
    case K::CloudOnlyCredential:
      return code::kCloudOnlyCredential;
    case K::EntropyUnavailable:
      return code::kEntropyUnavailable;
    case K::ParentMismatch:
      return code::kConflict;
    case K::EmptyId:
    case K::EmptyValue:
    case K::InvalidValue:
    case K::InvalidFormulaExpression:
    case K::InvalidJsonCell:
    case K::UnknownChoice:
    case K::FieldInUse:
    case K::FieldLabelTaken:
    case K::UpstreamNotRun:
    case K::MissingInput:
    case K::UnresolvedName:
    case K::InvalidArgument:
    case K::Kit:
      return code::kInvalidInput;
  }
  return code::kInvalidInput;
}

UserError user_error_from_storage(const ModelError& error) {
  const bool recovery = error.is<ModelError::StorageRecoveryRequired>();
  return user_error(user_error_code_of(error.kind()),
                    recovery ? user_error_text::kRecoveryRequired : user_error_text::kActionFailed);
}

UserError export_user_error(const ModelError& error) {
  if (const auto* invalid = error.get_if<ModelError::InvalidValue>();
      invalid != nullptr && (invalid->subject == kExportRowsSubject || invalid->subject == kExportSizeSubject)) {
    return user_error(user_error_code::kExportTooLarge, user_error_text::kExportTooLarge);
  }
  return user_error_from_storage(error);
}

}  // namespace korvell::model
