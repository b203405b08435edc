#include "connector_kit/preview_token.hpp"

#include <algorithm>
#include <set>

#include "model/enum_names.hpp"
#include "platform/crypto/sha256.hpp"
#include "platform/encoding/base64.hpp"
#include "platform/json/read.hpp"
#include "platform/json/write.hpp"

namespace korvell::connector_kit {

namespace json = platform::json;
using platform::encoding::Base64;

namespace {

constexpr std::size_t kMinTokenChars = 32;
constexpr std::size_t kMaxTokenChars = 4096;
constexpr std::size_t kMaxCredentialIdChars = 128;
constexpr std::uint64_t kMaxEnrichmentCalls = 100'000;
constexpr std::uint32_t kMaxPreviewRows = 100'000;

constexpr std::array<std::string_view, 3> kJobKinds = {"enrichment", "list_import", "provider_action"};
constexpr std::array<std::string_view, 3> kErrorClasses = {"stopped_by_user", "error_provider", "error_internal"};

model::ModelError refused(std::string label) { return model::ModelError::invalid_value(std::move(label)); }

json::Value optional_text(const std::optional<std::string>& text) { return text ? json::Value(*text) : json::Value(); }
template <typename N>
json::Value optional_number(const std::optional<N>& n) {
  return n ? json::Value(*n) : json::Value();
}

bool binding_valid(const PreviewCredentialBinding& binding) {
  if (!binding.credential_id && !binding.authority_version) return true;
  if (!binding.credential_id || !binding.authority_version || *binding.authority_version <= 0) return false;
  const std::string& id = *binding.credential_id;
  return !id.empty() && id.size() <= kMaxCredentialIdChars && std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// The members of an object, each name at most once.
std::optional<std::vector<std::pair<std::string_view, const json::Value*>>> unique_members(const json::Value& value) {
  const json::Object* object = value.if_object();
  if (object == nullptr) return std::nullopt;
  std::set<std::string_view> seen;
  std::vector<std::pair<std::string_view, const json::Value*>> out;
  for (const auto& [name, member] : *object) {
    if (!seen.insert(name).second) return std::nullopt;
    out.emplace_back(name, &member);
  }
  return out;
}

const json::Value* member(const std::vector<std::pair<std::string_view, const json::Value*>>& members,
                          std::string_view name) {
  for (const auto& [key, value] : members) {
    if (key == name) return value;
  }
  return nullptr;
}

std::optional<std::uint64_t> u64_of(const json::Value* value) {
  return value && value->is_number() ? value->as_number().as_u64() : std::nullopt;
}
std::optional<std::int64_t> i64_of(const json::Value* value) {
  return value && value->is_number() ? value->as_number().as_i64() : std::nullopt;
}

// Reads an optional member: absent or null is none; a wrong type fails.
template <typename T, typename Read>
bool read_optional(const json::Value* value, std::optional<T>& out, Read read) {
  if (value == nullptr || value->is_null()) return true;
  auto parsed = read(*value);
  if (!parsed) return false;
  out = std::move(*parsed);
  return true;
}

std::optional<PreviewClaims> read_claims(const json::Value& value) {
  const auto members = unique_members(value);
  if (!members) return std::nullopt;
  PreviewClaims claims;
  const auto text = [&](std::string_view name, std::string& out) {
    const json::Value* found = member(*members, name);
    if (found == nullptr || !found->is_string()) return false;
    out = found->as_string();
    return true;
  };
  if (!text("workspace_id", claims.workspace_id) || !text("intent_id", claims.intent_id) ||
      !text("fingerprint", claims.fingerprint) || !text("paid_call_preview_hash", claims.paid_call_preview_hash)) {
    return std::nullopt;
  }
  const auto max_calls = u64_of(member(*members, "max_calls"));
  const auto expires_at = i64_of(member(*members, "expires_at"));
  if (!max_calls || !expires_at) return std::nullopt;
  claims.max_calls = *max_calls;
  claims.expires_at = *expires_at;
  if (const json::Value* kind = member(*members, "job_kind")) {
    const auto parsed =
        kind->is_string() ? model::enum_from_name<PreviewJobKind>(kJobKinds, kind->as_string()) : std::nullopt;
    if (!parsed) return std::nullopt;
    claims.job_kind = *parsed;
  }
  const auto as_text = [](const json::Value& v) { return v.is_string() ? std::optional(v.as_string()) : std::nullopt; };
  const auto as_u32 = [](const json::Value& v) -> std::optional<std::uint32_t> {
    auto n = u64_of(&v);
    if (!n || *n > UINT32_MAX) return std::nullopt;
    return static_cast<std::uint32_t>(*n);
  };
  const auto as_i64 = [](const json::Value& v) { return i64_of(&v); };
  const auto as_bool = [](const json::Value& v) { return v.is_bool() ? std::optional(v.as_bool()) : std::nullopt; };
  const auto as_binding = [&](const json::Value& v) -> std::optional<PreviewCredentialBinding> {
    const auto inner = unique_members(v);
    if (!inner) return std::nullopt;
    PreviewCredentialBinding binding;
    if (!read_optional(member(*inner, "credential_id"), binding.credential_id, as_text) ||
        !read_optional(member(*inner, "authority_version"), binding.authority_version, as_i64)) {
      return std::nullopt;
    }
    return binding;
  };
  const bool read = read_optional(member(*members, "credential_binding"), claims.credential_binding, as_binding) &&
                    read_optional(member(*members, "table_id"), claims.table_id, as_text) &&
                    read_optional(member(*members, "max_pages"), claims.max_pages, as_u32) &&
                    read_optional(member(*members, "max_rows"), claims.max_rows, as_u32) &&
                    read_optional(member(*members, "config_hash"), claims.config_hash, as_text) &&
                    read_optional(member(*members, "field_id"), claims.field_id, as_text) &&
                    read_optional(member(*members, "selection_mode"), claims.selection_mode, run_mode_from_json) &&
                    read_optional(member(*members, "selection_cutoff_ms"), claims.selection_cutoff_ms, as_i64) &&
                    read_optional(member(*members, "force"), claims.force, as_bool) &&
                    read_optional(member(*members, "outcome_scope"), claims.outcome_scope, outcome_scope_from_json);
  if (!read) return std::nullopt;
  if (const json::Value* route = member(*members, "route")) claims.route = *route;
  return claims;
}

}  // namespace

json::Value run_mode_json(const model::EnrichmentRunMode& mode) {
  json::Object out;
  std::visit(
      [&](const auto& m) {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, model::RunModeFirst>) {
          out.append("kind", "first");
          out.append("count", json::Value(m.count));
        } else if constexpr (std::is_same_v<M, model::RunModeRange>) {
          out.append("kind", "range");
          out.append("start", json::Value(m.start));
          out.append("end", json::Value(m.end));
        } else if constexpr (std::is_same_v<M, model::RunModeAll>) {
          out.append("kind", "all");
        } else {
          out.append("kind", "record");
          out.append("record_id", m.record_id);
        }
      },
      mode.kind);
  return out;
}

std::optional<model::EnrichmentRunMode> run_mode_from_json(const json::Value& value) {
  const auto members = unique_members(value);
  const json::Value* kind = members ? member(*members, "kind") : nullptr;
  if (kind == nullptr || !kind->is_string()) return std::nullopt;
  const std::string& name = kind->as_string();
  if (name == "first") {
    const auto count = u64_of(member(*members, "count"));
    if (!count) return std::nullopt;
    return model::EnrichmentRunMode{model::RunModeFirst{*count}};
  }
  if (name == "range") {
    const auto start = u64_of(member(*members, "start"));
    const auto end = u64_of(member(*members, "end"));
    if (!start || !end) return std::nullopt;
    return model::EnrichmentRunMode{model::RunModeRange{*start, *end}};
  }
  if (name == "all") return model::EnrichmentRunMode{model::RunModeAll{}};
  if (name == "record") {
    const json::Value* id = member(*members, "record_id");
    if (id == nullptr || !id->is_string()) return std::nullopt;
    return model::EnrichmentRunMode{model::RunModeRecord{id->as_string()}};
  }
  return std::nullopt;
}

json::Value outcome_scope_json(const EnrichmentOutcomeScope& scope) {
  json::Object out;
  if (std::holds_alternative<OutcomeScopeStopped>(scope)) {
    out.append("kind", "stopped");
  } else {
    out.append("kind", "error");
    if (const auto& error_class = std::get<OutcomeScopeError>(scope).error_class) {
      out.append("class", std::string(model::enum_name(kErrorClasses, *error_class)));
    }
  }
  return out;
}

std::optional<EnrichmentOutcomeScope> outcome_scope_from_json(const json::Value& value) {
  const auto members = unique_members(value);
  const json::Value* kind = members ? member(*members, "kind") : nullptr;
  if (kind == nullptr || !kind->is_string()) return std::nullopt;
  if (kind->as_string() == "stopped") return OutcomeScopeStopped{};
  if (kind->as_string() != "error") return std::nullopt;
  const json::Value* error_class = member(*members, "class");
  if (error_class == nullptr) return OutcomeScopeError{};
  const auto parsed = error_class->is_string()
                          ? model::enum_from_name<OutcomeErrorClass>(kErrorClasses, error_class->as_string())
                          : std::nullopt;
  if (!parsed) return std::nullopt;
  return OutcomeScopeError{parsed};
}

model::ModelResult<void> check_preview_claims(const PreviewClaims& claims) {
  if (claims.credential_binding && !binding_valid(*claims.credential_binding)) {
    return std::unexpected(refused("preview credential binding"));
  }
  switch (claims.job_kind) {
    case PreviewJobKind::Enrichment:
      if (claims.max_calls > kMaxEnrichmentCalls || (claims.max_rows && *claims.max_rows > kMaxPreviewRows)) {
        return std::unexpected(refused("enrichment preview caps"));
      }
      break;
    case PreviewJobKind::ListImport: {
      const auto in_range = [](const std::optional<std::uint32_t>& n) { return n && *n >= 1 && *n <= kMaxPreviewRows; };
      if (!in_range(claims.max_pages) || !in_range(claims.max_rows) || claims.max_calls != *claims.max_pages) {
        return std::unexpected(refused("list import preview caps"));
      }
      break;
    }
    case PreviewJobKind::ProviderAction:
      if (claims.table_id || claims.field_id || claims.max_pages || claims.max_rows || claims.selection_mode ||
          claims.selection_cutoff_ms || claims.force || claims.outcome_scope || claims.max_calls != 1) {
        return std::unexpected(refused("provider action preview caps"));
      }
      break;
  }
  return {};
}

std::string preview_claims_json(const PreviewClaims& claims) {
  json::Object out;
  if (claims.credential_binding) {
    json::Object binding;
    binding.append("credential_id", optional_text(claims.credential_binding->credential_id));
    binding.append("authority_version", optional_number(claims.credential_binding->authority_version));
    out.append("credential_binding", std::move(binding));
  }
  out.append("workspace_id", claims.workspace_id);
  out.append("intent_id", claims.intent_id);
  out.append("fingerprint", claims.fingerprint);
  out.append("paid_call_preview_hash", claims.paid_call_preview_hash);
  out.append("max_calls", json::Value(claims.max_calls));
  out.append("expires_at", json::Value(claims.expires_at));
  out.append("job_kind", std::string(model::enum_name(kJobKinds, claims.job_kind)));
  out.append("table_id", optional_text(claims.table_id));
  out.append("max_pages", optional_number(claims.max_pages));
  out.append("max_rows", optional_number(claims.max_rows));
  out.append("config_hash", optional_text(claims.config_hash));
  out.append("field_id", optional_text(claims.field_id));
  out.append("selection_mode", claims.selection_mode ? run_mode_json(*claims.selection_mode) : json::Value());
  out.append("selection_cutoff_ms", optional_number(claims.selection_cutoff_ms));
  out.append("force", claims.force ? json::Value(*claims.force) : json::Value());
  if (claims.outcome_scope) out.append("outcome_scope", outcome_scope_json(*claims.outcome_scope));
  if (claims.route) out.append("route", *claims.route);
  return json::write(json::Value(std::move(out)));
}

model::ModelResult<std::string> sign_preview_token(const PreviewClaims& claims, const PreviewKey& key) {
  if (auto checked = check_preview_claims(claims); !checked) return std::unexpected(std::move(checked.error()));
  const std::string text = preview_claims_json(claims);
  const auto mac = platform::crypto::hmac_sha256(key, platform::as_bytes(text));
  std::string token = platform::encoding::base64_encode(platform::as_bytes(text), Base64::url_safe_no_pad) + "." +
                      platform::encoding::base64_encode(mac, Base64::url_safe_no_pad);
  if (token.size() < kMinTokenChars || token.size() > kMaxTokenChars) return std::unexpected(refused("preview token"));
  return token;
}

model::ModelResult<PreviewClaims> verify_preview_token(const PreviewKey& key, std::string_view token,
                                                       std::int64_t now_ms) {
  const auto bad = [] { return std::unexpected(refused("preview token")); };
  if (token.size() < kMinTokenChars || token.size() > kMaxTokenChars ||
      std::any_of(token.begin(), token.end(), [](char c) { return static_cast<unsigned char>(c) > 0x7f; })) {
    return bad();
  }
  const std::size_t dot = token.find('.');
  if (dot == std::string_view::npos) return bad();
  auto payload = platform::encoding::base64_decode(token.substr(0, dot), Base64::url_safe_no_pad);
  auto signature = platform::encoding::base64_decode(token.substr(dot + 1), Base64::url_safe_no_pad);
  if (!payload || !signature || signature->size() != platform::crypto::Sha256Digest().size()) return bad();
  if (!platform::crypto::hmac_sha256_verify(key, *payload, *signature)) return bad();
  // The payload is read as JSON only once the signature holds.
  auto parsed = json::parse(platform::as_text(*payload), json::ReadOptions{json::DuplicateMembers::KeepAll});
  if (!parsed) return bad();
  auto claims = read_claims(*parsed);
  if (!claims) return bad();
  if (auto checked = check_preview_claims(*claims); !checked) return std::unexpected(std::move(checked.error()));
  if (now_ms > claims->expires_at) return std::unexpected(refused("preview token expired"));
  return std::move(*claims);
}

}  // namespace korvell::connector_kit
