#include "model/model_error.hpp"

#include <array>

#include <fmt/format.h>

#include "platform/json/refusals.hpp"

namespace korvell::model {

namespace {

constexpr std::array<std::string_view, 9> kTransportCodes = {
    "provider_pre_dispatch_dns",      "provider_pre_dispatch_connect", "provider_pre_dispatch_cancelled",
    "provider_post_dispatch_timeout", "provider_post_dispatch_io",     "provider_post_dispatch_cancelled",
    "provider_response_too_large",    "provider_invalid_success_body", "provider_unknown_ambiguous",
};

constexpr std::array<std::string_view, 24> kKindNames = {
    "EmptyId",
    "EmptyValue",
    "InvalidValue",
    "InvalidFormulaExpression",
    "InvalidJsonCell",
    "InvalidSchemaVersion",
    "SchemaTooNew",
    "StorageFailed",
    "ProviderTransport",
    "StorageRecoveryRequired",
    "IntegrationParameterMismatch",
    "IntegrationSpendCapExceeded",
    "AuthorizationRevoked",
    "CloudOnlyCredential",
    "EntropyUnavailable",
    "ParentMismatch",
    "UnknownChoice",
    "FieldInUse",
    "FieldLabelTaken",
    "UpstreamNotRun",
    "MissingInput",
    "UnresolvedName",
    "InvalidArgument",
    "Kit",
};

// Some("…") or None, the id quoted with backslash escapes as a debug print
// writes it, so an id holding quotes or line breaks cannot blur the message.
std::string debug_optional(const std::optional<std::string>& id) {
  return id ? "Some(" + platform::json::debug_quoted(*id) + ")" : "None";
}

std::string joined_labels(const std::vector<FieldColumnRef>& columns) {
  std::string out;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) out += ", ";
    out += columns[i].label;
  }
  return out;
}

template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};

}  // namespace

std::string_view provider_transport_failure_code(ProviderTransportFailure failure) {
  return kTransportCodes[static_cast<std::size_t>(failure)];
}

std::optional<ProviderTransportFailure> parse_provider_transport_failure(std::string_view code) {
  for (std::size_t i = 0; i < kTransportCodes.size(); ++i) {
    if (kTransportCodes[i] == code) return static_cast<ProviderTransportFailure>(i);
  }
  return std::nullopt;
}

std::string_view model_error_kind_name(ModelError::Kind kind) { return kKindNames[static_cast<std::size_t>(kind)]; }

std::string_view ModelError::subject() const {
  if (auto* p = get_if<EmptyId>()) return p->subject;
  if (auto* p = get_if<EmptyValue>()) return p->subject;
  if (auto* p = get_if<InvalidValue>()) return p->subject;
  return {};
}

std::string ModelError::message() const {
  return std::visit(
      Overloaded{
          [](const EmptyId& e) { return fmt::format("{} id cannot be empty", e.subject); },
          [](const EmptyValue& e) { return fmt::format("{} cannot be empty", e.subject); },
          [](const InvalidValue& e) -> std::string {
            if (e.subject == kCustomHttpKeyOriginSubject) {
              return "Enter the key again to allow this HTTP request to use it for this host and "
                     "port.";
            }
            return fmt::format("invalid {}", e.subject);
          },
          [](const InvalidFormulaExpression& e) { return fmt::format("invalid formula expression: {}", e.reason); },
          [](const InvalidJsonCell& e) { return fmt::format("invalid json cell at {}: {}", e.path, e.reason); },
          [](const InvalidSchemaVersion& e) {
            return fmt::format("invalid schema version: expected {}, got {}", e.expected, e.actual);
          },
          [](const SchemaTooNew& e) {
            return fmt::format("database schema version {} is newer than this app supports (max {})", e.db_version,
                               e.supported);
          },
          [](const StorageFailed&) { return std::string("storage failed"); },
          [](const ProviderTransport& e) { return std::string(provider_transport_failure_code(e.failure)); },
          [](const StorageRecoveryRequired&) { return std::string("storage recovery required"); },
          [](const IntegrationParameterMismatch&) {
            return std::string("idempotency parameter mismatch: same intent id with different request body");
          },
          [](const IntegrationSpendCapExceeded&) { return std::string("provider spend cap exceeded"); },
          [](const AuthorizationRevoked&) { return std::string("authorization revoked"); },
          [](const CloudOnlyCredential&) { return std::string("provider key is cloud-only"); },
          [](const EntropyUnavailable&) { return std::string("secure randomness unavailable"); },
          [](const ParentMismatch& e) {
            return fmt::format("commit parent mismatch: expected {}, got {}", debug_optional(e.expected_parent_id),
                               debug_optional(e.actual_parent_id));
          },
          [](const UnknownChoice&) { return std::string("unknown choice"); },
          [](const FieldInUse& e) { return fmt::format("field is read by {} column(s)", e.columns.size()); },
          [](const FieldLabelTaken&) { return std::string("field label taken"); },
          [](const UpstreamNotRun& e) {
            return fmt::format("upstream_not_run: {} column(s) have not run", e.columns.size());
          },
          [](const MissingInput& e) { return fmt::format("{} needs {}", e.step, e.input); },
          [](const UnresolvedName&) { return std::string("unresolved name"); },
          [](const InvalidArgument&) { return std::string("invalid tool argument"); },
          [](const Kit& e) { return e.reason; },
      },
      payload_);
}

std::optional<std::string> ModelError::detail() const {
  if (auto* p = get_if<FieldInUse>()) {
    bool one = p->columns.size() == 1;
    return fmt::format("{} {} this field. Edit or delete {} first.", joined_labels(p->columns), one ? "reads" : "read",
                       one ? "it" : "them");
  }
  if (auto* p = get_if<UpstreamNotRun>()) {
    return fmt::format("Run {} first, or run this column with its upstream.", joined_labels(p->columns));
  }
  if (auto* p = get_if<Kit>()) {
    if (p->kit.empty()) return std::nullopt;
    return fmt::format("{} Kit: {}.", p->reason, p->kit);
  }
  return std::nullopt;
}

std::string ModelError::kind_name() const {
  std::string_view s = subject();
  if (kind() == Kind::EmptyId || kind() == Kind::EmptyValue || kind() == Kind::InvalidValue) {
    return std::string(s);
  }
  return std::string(model_error_kind_name(kind()));
}

}  // namespace korvell::model
