// The release feed's manifest "latest.json" of one channel, and its check.
//
// A JSON object (members given twice, a wrong type or text after it refuse
// it; other members are ignored):
//   version           string, required: digit groups joined by "."
//   notes, pub_date   strings, optional
//   platforms         object, required: platform key -> {signature (string,
//                     not empty), url ("https://..."), sha256 (64 lower-case
//                     hex), size (u64 > 0), signature_v2 (Base64 of a 64-byte
//                     Ed25519 signature, or null)}
//   fleet_min_schema  u32 or null
//   channel           "stable" (default) or "beta"
//   expires           RFC 3339 time with offset, or null; required to verify
//
// The signature covers nine lines, each ended by "\n":
//   korvell-desktop-update-v2 / channel= / version= / platform= / url= /
//   sha256= / size= / fleet_min_schema= (0 when absent) / expires=
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "desktop_runtime/net/service_http_client.hpp"
#include "desktop_runtime/settings/time_and_random.hpp"
#include "desktop_runtime/update/update_channel.hpp"
#include "desktop_runtime/update/update_failure.hpp"

namespace korvell::desktop_runtime {

inline constexpr std::string_view kPlatformKey = "linux-x86_64";
inline constexpr std::size_t kManifestMaxBytes = 65536;

struct UpdateFeedConfig {
  std::string key;           // Base64 of the Ed25519 public key; empty: none configured
  std::string manifest_url;  // the stable manifest, ".../stable/latest/latest.json"
};

struct LatestPlatform {
  std::string signature;
  std::string url;
  std::string sha256;
  std::uint64_t size = 0;
  std::optional<std::string> signature_v2;
};

struct LatestManifest {
  std::string version;
  std::string notes;
  std::string pub_date;
  std::map<std::string, LatestPlatform> platforms;
  std::optional<std::uint32_t> fleet_min_schema;
  UpdateChannel channel = UpdateChannel::stable;
  std::optional<std::string> expires;
};

struct UpdateOffer {
  std::string version;
  std::string notes;
  UpdateChannel channel = UpdateChannel::stable;
  std::string platform_key;
  std::string url;
  std::string sha256;
  std::uint64_t size = 0;
  std::uint32_t fleet_min_schema = 0;
  std::string manifest_url;
  std::string signed_lines;  // what signature_v2 covers, kept with the staged release
  std::string signature_v2;
};

struct ManifestAvailable {
  UpdateOffer offer;
};
struct ManifestUpToDate {};
struct ManifestChannelMismatch {
  UpdateChannel requested;
  UpdateChannel published;
};
struct ManifestFailed {
  UpdateError error;
};
using ManifestCheck = std::variant<ManifestAvailable, ManifestUpToDate, ManifestChannelMismatch, ManifestFailed>;

using ReleaseVersion = std::array<std::uint32_t, 3>;
ReleaseVersion parse_release_version(std::string_view text);

// Absent when the text is not a manifest of the shape above.
std::optional<LatestManifest> parse_manifest(std::string_view text);
std::string signed_text(const LatestManifest& manifest, std::string_view platform_key, const LatestPlatform& platform);
std::expected<void, UpdateError> verify_signature_v2(std::string_view text, std::string_view signature_base64,
                                                     std::string_view key_base64);
// RFC 3339 with a required offset; (seconds, nanoseconds) since the epoch.
std::optional<std::pair<std::int64_t, std::uint32_t>> parse_rfc3339(std::string_view text);

// Steps after the fetch: the body's checks against `now`.
ManifestCheck check_manifest_body(std::string_view body, const UpdateFeedConfig& config,
                                  std::string_view running_version, UpdateChannel channel,
                                  const model::ClockReading& now);
// One fetch and its checks.
ManifestCheck read_manifest(const ServiceHttpClient& http, const UpdateFeedConfig& config,
                            std::string_view running_version, UpdateChannel channel,
                            const WallClock& clock = system_wall_clock());
// 30 s for ".../latest.json", 900 s for anything else.
std::chrono::seconds release_fetch_timeout(std::string_view url);

}  // namespace korvell::desktop_runtime
