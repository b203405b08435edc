// Preview tokens: the signed approval of a paid run (an enrichment of table
// rows, a list import or a single provider action) that the run presents
// before it starts. The token is readable by whoever holds it; the signature
// only protects it against change.
//
// Token: base64url(claims JSON) "." base64url(HMAC-SHA256(claims JSON, key)),
// no padding, 32 to 4096 ASCII characters; the key is 32 bytes from the caller.
//
// Claims JSON, compact, members in this order ("credential_binding",
// "outcome_scope" and "route" left out when absent, every other absent member
// written as null):
//   {"credential_binding":{"credential_id":T|null,"authority_version":N|null},
//    "workspace_id":T,"intent_id":T,"fingerprint":T,"paid_call_preview_hash":T,
//    "max_calls":N,"expires_at":N,"job_kind":"enrichment"|"list_import"|"provider_action",
//    "table_id":T,"max_pages":N,"max_rows":N,"config_hash":T,"field_id":T,
//    "selection_mode":{"kind":"first","count":N}|{"kind":"range","start":N,"end":N}
//                     |{"kind":"all"}|{"kind":"record","record_id":T},
//    "selection_cutoff_ms":N,"force":B,
//    "outcome_scope":{"kind":"stopped"}|{"kind":"error"[,"class":"stopped_by_user"|"error_provider"|"error_internal"]},
//    "route":<any JSON>}
// A reader accepts members in any order, ignores unknown ones, refuses a
// member given twice, and reads a missing "job_kind" as "enrichment".
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "model/enrichment_run.hpp"
#include "model/model_error.hpp"
#include "platform/json/value.hpp"

namespace korvell::connector_kit {

inline constexpr std::size_t kPreviewKeyBytes = 32;
using PreviewKey = std::array<std::uint8_t, kPreviewKeyBytes>;

enum class OutcomeErrorClass : std::uint8_t { StoppedByUser, ErrorProvider, ErrorInternal };

struct OutcomeScopeStopped {
  bool operator==(const OutcomeScopeStopped&) const = default;
};
struct OutcomeScopeError {
  std::optional<OutcomeErrorClass> error_class;
  bool operator==(const OutcomeScopeError&) const = default;
};
// Which earlier outcomes a run targets.
using EnrichmentOutcomeScope = std::variant<OutcomeScopeStopped, OutcomeScopeError>;

struct PreviewCredentialBinding {
  std::optional<std::string> credential_id;
  std::optional<std::int64_t> authority_version;
  bool operator==(const PreviewCredentialBinding&) const = default;
};

enum class PreviewJobKind : std::uint8_t { Enrichment, ListImport, ProviderAction };

struct PreviewClaims {
  std::optional<PreviewCredentialBinding> credential_binding;
  std::string workspace_id;
  std::string intent_id;
  std::string fingerprint;
  std::string paid_call_preview_hash;
  std::uint64_t max_calls = 0;
  std::int64_t expires_at = 0;  // ms since the epoch, still valid at that millisecond
  PreviewJobKind job_kind = PreviewJobKind::Enrichment;
  std::optional<std::string> table_id;
  std::optional<std::uint32_t> max_pages;
  std::optional<std::uint32_t> max_rows;
  std::optional<std::string> config_hash;
  std::optional<std::string> field_id;
  std::optional<model::EnrichmentRunMode> selection_mode;
  std::optional<std::int64_t> selection_cutoff_ms;
  std::optional<bool> force;
  std::optional<EnrichmentOutcomeScope> outcome_scope;
  std::optional<platform::json::Value> route;
  bool operator==(const PreviewClaims&) const = default;
};

// The JSON forms of a run's row selection and outcome scope ("kind" first).
platform::json::Value run_mode_json(const model::EnrichmentRunMode& mode);
std::optional<model::EnrichmentRunMode> run_mode_from_json(const platform::json::Value& value);
platform::json::Value outcome_scope_json(const EnrichmentOutcomeScope& scope);
std::optional<EnrichmentOutcomeScope> outcome_scope_from_json(const platform::json::Value& value);

// Refusals (invalid kind): "preview credential binding", "enrichment preview
// caps", "list import preview caps", "provider action preview caps".
model::ModelResult<void> check_preview_claims(const PreviewClaims& claims);
std::string preview_claims_json(const PreviewClaims& claims);
model::ModelResult<std::string> sign_preview_token(const PreviewClaims& claims, const PreviewKey& key);
// Invalid "preview token" for any fault of the token (which one is not
// said), the claims checks' own refusals, and "preview token expired".
model::ModelResult<PreviewClaims> verify_preview_token(const PreviewKey& key, std::string_view token,
                                                       std::int64_t now_ms);

}  // namespace korvell::connector_kit
