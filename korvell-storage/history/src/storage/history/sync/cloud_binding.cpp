#include "storage/history/sync/cloud_binding.hpp"

#include <array>

namespace korvell::storage {

namespace json = platform::json;

namespace {

constexpr std::size_t kMaxOriginBytes = 2048;
constexpr std::size_t kMaxCloudIdBytes = 64;

bool is_cloud_id(std::string_view text) {
  if (text.empty() || text.size() > kMaxCloudIdBytes) return false;
  for (char c : text) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

bool is_visible_ascii(std::string_view text, std::size_t min, std::size_t max) {
  if (text.size() < min || text.size() > max) return false;
  for (char c : text) {
    if (c < 0x21 || c > 0x7E) return false;
  }
  return true;
}

const std::array<std::string_view, 8> kScopeMembers = {"claim_origin", "sync_origin",  "issuer",      "subject",
                                                       "installation", "workspace_id", "instance_id", "route_epoch"};

}  // namespace

Result<void> validate_native_cloud_scope(const NativeCloudScope& scope) {
  if (!is_cloud_id(scope.subject)) return invalid_value("native subject");
  if (!is_cloud_id(scope.installation)) return invalid_value("native installation");
  if (!is_cloud_id(scope.workspace_id)) return invalid_value("native workspace");
  if (!is_cloud_id(scope.instance_id)) return invalid_value("native instance");
  bool ok = scope.issuer.size() >= 8 && scope.issuer.starts_with("https://") && scope.route_epoch >= 1 &&
            scope.route_epoch <= kMaxRouteEpoch && is_visible_ascii(scope.issuer, 0, kMaxOriginBytes) &&
            is_visible_ascii(scope.claim_origin, 1, kMaxOriginBytes) &&
            is_visible_ascii(scope.sync_origin, 1, kMaxOriginBytes);
  if (!ok) return invalid_value("invalid native cloud scope");
  return {};
}

bool same_native_scope(const NativeCloudScope& a, const NativeCloudScope& b) { return a == b; }

json::Value native_scope_to_json(const NativeCloudScope& scope) {
  json::Object o;
  o.set("claim_origin", scope.claim_origin);
  o.set("sync_origin", scope.sync_origin);
  o.set("issuer", scope.issuer);
  o.set("subject", scope.subject);
  o.set("installation", scope.installation);
  o.set("workspace_id", scope.workspace_id);
  o.set("instance_id", scope.instance_id);
  o.set("route_epoch", scope.route_epoch);
  return o;
}

std::optional<NativeCloudScope> native_scope_from_json(const json::Value& value) {
  const auto* o = value.if_object();
  if (o == nullptr || o->size() != kScopeMembers.size()) return std::nullopt;
  for (const auto& [name, member] : *o) {
    bool known = false;
    for (auto m : kScopeMembers) known = known || m == name;
    if (!known) return std::nullopt;
    (void)member;
  }
  NativeCloudScope s;
  std::string* texts[] = {&s.claim_origin, &s.sync_origin,  &s.issuer,     &s.subject,
                          &s.installation, &s.workspace_id, &s.instance_id};
  for (std::size_t i = 0; i < 7; ++i) {
    const auto* m = o->find(kScopeMembers[i]);
    if (m == nullptr || !m->is_string()) return std::nullopt;
    *texts[i] = m->as_string();
  }
  const auto* epoch = o->find("route_epoch");
  if (epoch == nullptr || !epoch->is_number()) return std::nullopt;
  auto n = epoch->as_number().as_u64();
  if (!n) return std::nullopt;
  s.route_epoch = *n;
  return s;
}

json::Value cloud_binding_to_json(const CloudBinding& binding) {
  json::Object o;
  o.set("workspace_id", binding.workspace_id);
  if (binding.instance_id) o.set("instance_id", *binding.instance_id);
  if (binding.native_scope) o.set("native_scope", native_scope_to_json(*binding.native_scope));
  return o;
}

std::optional<CloudBinding> cloud_binding_from_json(const json::Value& value) {
  const auto* o = value.if_object();
  if (o == nullptr) return std::nullopt;
  CloudBinding b;
  const auto* id = o->find("workspace_id");
  if (id == nullptr || !id->is_string()) return std::nullopt;
  b.workspace_id = id->as_string();
  if (const auto* instance = o->find("instance_id"); instance != nullptr && !instance->is_null()) {
    if (!instance->is_string()) return std::nullopt;
    b.instance_id = instance->as_string();
  }
  if (const auto* scope = o->find("native_scope"); scope != nullptr && !scope->is_null()) {
    auto decoded = native_scope_from_json(*scope);
    if (!decoded) return std::nullopt;
    b.native_scope = std::move(*decoded);
  }
  return b;
}

}  // namespace korvell::storage
