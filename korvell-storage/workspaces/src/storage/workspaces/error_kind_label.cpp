#include "storage/workspaces/error_kind_label.hpp"

namespace korvell::storage {

using model::ModelError;

std::optional<std::string> error_kind_label(const ModelError& error) {
  using K = ModelError::Kind;
  switch (error.kind()) {
    case K::EmptyId:
    case K::EmptyValue:
    case K::InvalidValue:
      return std::string(error.subject());
    case K::InvalidFormulaExpression:
      return "invalid_formula_expression";
    case K::InvalidSchemaVersion:
      return "invalid_schema_version";
    case K::SchemaTooNew:
      return "schema_too_new";
    case K::StorageFailed:
      return "storage_failed";
    case K::ProviderTransport: {
      using F = model::ProviderTransportFailure;
      switch (error.get_if<ModelError::ProviderTransport>()->failure) {
        case F::PreDispatchDns:
          return "provider_pre_dispatch_dns";
        case F::PreDispatchConnect:
          return "provider_pre_dispatch_connect";
        case F::PreDispatchCancelled:
          return "provider_pre_dispatch_cancelled";
        case F::PostDispatchTimeout:
          return "provider_post_dispatch_timeout";
        case F::PostDispatchIo:
          return "provider_post_dispatch_io";
        case F::PostDispatchCancelled:
          return "provider_post_dispatch_cancelled";
        case F::ResponseTooLarge:
          return "provider_response_too_large";
        case F::InvalidSuccessBody:
          return "provider_invalid_success_body";
        case F::UnknownAmbiguous:
          return "provider_unknown_ambiguous";
      }
      return "other";
    }
    case K::StorageRecoveryRequired:
      return "storage_recovery_required";
    case K::IntegrationParameterMismatch:
      return "integration_parameter_mismatch";
    case K::IntegrationSpendCapExceeded:
      return "spend_cap_exceeded";
    case K::AuthorizationRevoked:
      return std::nullopt;
    case K::CloudOnlyCredential:
      return "cloud_only_credential";
    case K::InvalidArgument:
      return "invalid_argument";
    default:
      return "other";
  }
}

}  // namespace korvell::storage
