// The cloud member of a registry entry and the scope of a workspace that the
// cloud serves.
//
// NativeCloudScope JSON form: an object with exactly these eight members, in
// this order when written: "claim_origin", "sync_origin", "issuer", "subject",
// "installation", "workspace_id", "instance_id" (strings) and "route_epoch"
// (a non-negative integer). Reading refuses a missing, repeated or unknown
// member. Written compactly under "native_cloud_scope_v1" in a database.
//
// CloudBinding JSON form (the "cloud" member of a registry entry):
// "workspace_id" always; "instance_id" and "native_scope" only when present
// (null reads as absent); other members are ignored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/json/value.hpp"
#include "storage/database/storage_result.hpp"

namespace korvell::storage {

struct NativeCloudScope {
  std::string claim_origin;
  std::string sync_origin;
  std::string issuer;
  std::string subject;
  std::string installation;
  std::string workspace_id;
  std::string instance_id;
  std::uint64_t route_epoch = 0;
  bool operator==(const NativeCloudScope&) const = default;
};

struct CloudBinding {
  std::string workspace_id;
  std::optional<std::string> instance_id;
  std::optional<NativeCloudScope> native_scope;
  bool operator==(const CloudBinding&) const = default;
};

inline constexpr std::uint64_t kMaxRouteEpoch = 9007199254740991ULL;  // 2^53 - 1

// InvalidValue "native subject" / "native installation" / "native workspace"
// / "native instance" / "invalid native cloud scope".
Result<void> validate_native_cloud_scope(const NativeCloudScope& scope);
bool same_native_scope(const NativeCloudScope& a, const NativeCloudScope& b);

platform::json::Value native_scope_to_json(const NativeCloudScope& scope);
std::optional<NativeCloudScope> native_scope_from_json(const platform::json::Value& value);
platform::json::Value cloud_binding_to_json(const CloudBinding& binding);
std::optional<CloudBinding> cloud_binding_from_json(const platform::json::Value& value);

}  // namespace korvell::storage
