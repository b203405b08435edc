#include "desktop_runtime/update/update_manifest.hpp"

#include <charconv>

#include "desktop_runtime/settings/small_json_file.hpp"
#include "platform/crypto/ed25519.hpp"
#include "platform/encoding/base64.hpp"
#include "platform/json/read.hpp"
#include "platform/json/typed_reader.hpp"

namespace korvell::desktop_runtime {
namespace {

using platform::json::Object;
using platform::json::Value;

ManifestCheck failed(UpdateFailureKind kind, std::string detail = {}) {
  return ManifestFailed{UpdateError{kind, std::move(detail)}};
}

bool is_lower_hex64(std::string_view s) {
  if (s.size() != 64) return false;
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

bool is_digit_groups(std::string_view s) {
  if (s.empty()) return false;
  while (true) {
    auto dot = s.find('.');
    auto piece = s.substr(0, dot);
    if (piece.empty()) return false;
    for (char c : piece) {
      if (c < '0' || c > '9') return false;
    }
    if (dot == std::string_view::npos) return true;
    s = s.substr(dot + 1);
  }
}

std::optional<std::string> optional_text(const Value* v, bool nullable) {
  if (v == nullptr) return std::nullopt;
  if (v->is_string()) return v->as_string();
  if (nullable && v->is_null()) return std::nullopt;
  throw std::invalid_argument("type");
}

std::optional<LatestPlatform> parse_platform(const Value& value) {
  const auto* object = value.if_object();
  if (object == nullptr || has_repeated_member(*object)) return std::nullopt;
  LatestPlatform p;
  const auto* signature = object->find("signature");
  const auto* url = object->find("url");
  const auto* sha = object->find("sha256");
  const auto* size = object->find("size");
  if (!signature || !signature->is_string() || !url || !url->is_string() || !sha || !sha->is_string() || !size ||
      !size->is_number()) {
    return std::nullopt;
  }
  auto n = size->as_number().as_u64();
  if (!n) return std::nullopt;
  p.signature = signature->as_string();
  p.url = url->as_string();
  p.sha256 = sha->as_string();
  p.size = *n;
  if (const auto* v2 = object->find("signature_v2")) {
    if (v2->is_string()) {
      p.signature_v2 = v2->as_string();
    } else if (!v2->is_null()) {
      return std::nullopt;
    }
  }
  return p;
}

int days_from_civil(int y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int>(doe) - 719468;
}

}  // namespace

ReleaseVersion parse_release_version(std::string_view text) {
  ReleaseVersion out{0, 0, 0};
  for (std::size_t i = 0; i < 3; ++i) {
    auto dot = text.find('.');
    std::string_view piece = text.substr(0, dot);
    if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
    std::uint32_t value = 0;
    bool digits = !piece.empty();
    for (char c : piece) digits = digits && c >= '0' && c <= '9';
    if (digits) {
      auto r = std::from_chars(piece.data(), piece.data() + piece.size(), value);
      out[i] = r.ec == std::errc() ? value : 0;
    }
    if (dot == std::string_view::npos) break;
    text = text.substr(dot + 1);
  }
  return out;
}

std::optional<LatestManifest> parse_manifest(std::string_view text) {
  auto value = platform::json::parse(text, {.duplicates = platform::json::DuplicateMembers::KeepAll});
  if (!value) return std::nullopt;
  const auto* object = value->if_object();
  if (object == nullptr || has_repeated_member(*object)) return std::nullopt;
  try {
    LatestManifest m;
    const auto* version = object->find("version");
    const auto* platforms = object->find("platforms");
    if (!version || !version->is_string() || !platforms || !platforms->is_object()) return std::nullopt;
    m.version = version->as_string();
    m.notes = optional_text(object->find("notes"), false).value_or("");
    m.pub_date = optional_text(object->find("pub_date"), false).value_or("");
    if (has_repeated_member(platforms->as_object())) return std::nullopt;
    for (const auto& [key, entry] : platforms->as_object()) {
      auto p = parse_platform(entry);
      if (!p) return std::nullopt;
      m.platforms.emplace(key, std::move(*p));
    }
    if (const auto* fleet = object->find("fleet_min_schema"); fleet && !fleet->is_null()) {
      auto n = fleet->is_number() ? fleet->as_number().as_u64() : std::nullopt;
      if (!n || *n > UINT32_MAX) return std::nullopt;
      m.fleet_min_schema = static_cast<std::uint32_t>(*n);
    }
    if (const auto* channel = object->find("channel")) {
      if (!channel->is_string()) return std::nullopt;
      if (channel->as_string() == "beta") {
        m.channel = UpdateChannel::beta;
      } else if (channel->as_string() != "stable") {
        return std::nullopt;
      }
    }
    m.expires = optional_text(object->find("expires"), true);
    return m;
  } catch (const std::invalid_argument&) {
    return std::nullopt;
  }
}

std::string signed_text(const LatestManifest& manifest, std::string_view platform_key, const LatestPlatform& platform) {
  std::string out = "korvell-desktop-update-v2\n";
  out += "channel=" + std::string(update_channel_name(manifest.channel)) + "\n";
  out += "version=" + manifest.version + "\n";
  out += "platform=" + std::string(platform_key) + "\n";
  out += "url=" + platform.url + "\n";
  out += "sha256=" + platform.sha256 + "\n";
  out += "size=" + std::to_string(platform.size) + "\n";
  out += "fleet_min_schema=" + std::to_string(manifest.fleet_min_schema.value_or(0)) + "\n";
  out += "expires=" + manifest.expires.value_or("") + "\n";
  return out;
}

std::expected<void, UpdateError> verify_signature_v2(std::string_view text, std::string_view signature_base64,
                                                     std::string_view key_base64) {
  using platform::encoding::base64_decode;
  auto key = base64_decode(key_base64);
  auto signature = base64_decode(signature_base64);
  if (!key || key->size() != platform::crypto::kEd25519PublicKeySize || !signature ||
      signature->size() != platform::crypto::kEd25519SignatureSize ||
      !platform::crypto::ed25519_verify(*key, platform::as_bytes(text), *signature)) {
    return std::unexpected(UpdateError{UpdateFailureKind::SignatureInvalid, {}});
  }
  return {};
}

std::optional<std::pair<std::int64_t, std::uint32_t>> parse_rfc3339(std::string_view s) {
  auto number = [&](std::size_t at, std::size_t len, int& out) {
    if (at + len > s.size()) return false;
    out = 0;
    for (std::size_t i = at; i < at + len; ++i) {
      if (s[i] < '0' || s[i] > '9') return false;
      out = out * 10 + (s[i] - '0');
    }
    return true;
  };
  int year, month, day, hour, minute, second;
  if (!number(0, 4, year) || s.size() < 20 || s[4] != '-' || !number(5, 2, month) || s[7] != '-' ||
      !number(8, 2, day) || (s[10] != 'T' && s[10] != 't') || !number(11, 2, hour) || s[13] != ':' ||
      !number(14, 2, minute) || s[16] != ':' || !number(17, 2, second)) {
    return std::nullopt;
  }
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1] || (month == 2 && day == 29 && !leap) || hour > 23 ||
      minute > 59 || second > 60) {
    return std::nullopt;
  }
  std::size_t at = 19;
  std::uint32_t nanos = 0;
  if (at < s.size() && s[at] == '.') {
    ++at;
    std::size_t digits = 0;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9') {
      if (digits < 9) nanos = nanos * 10 + static_cast<std::uint32_t>(s[at] - '0');
      ++digits;
      ++at;
    }
    if (digits == 0) return std::nullopt;
    for (std::size_t i = digits; i < 9; ++i) nanos *= 10;
  }
  std::int64_t offset = 0;
  if (at < s.size() && (s[at] == 'Z' || s[at] == 'z')) {
    ++at;
  } else if (at < s.size() && (s[at] == '+' || s[at] == '-')) {
    int oh, om;
    if (!number(at + 1, 2, oh) || at + 3 >= s.size() || s[at + 3] != ':' || !number(at + 4, 2, om) || oh > 23 ||
        om > 59) {
      return std::nullopt;
    }
    offset = (s[at] == '+' ? 1 : -1) * (oh * 3600 + om * 60);
    at += 6;
  } else {
    return std::nullopt;
  }
  if (at != s.size()) return std::nullopt;
  std::int64_t seconds =
      static_cast<std::int64_t>(days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day))) *
          86400 +
      hour * 3600 + minute * 60 + std::min(second, 59) - offset;
  return std::pair{seconds, nanos};
}

std::chrono::seconds release_fetch_timeout(std::string_view url) {
  return url.ends_with("/latest.json") ? std::chrono::seconds(30) : std::chrono::seconds(900);
}

ManifestCheck check_manifest_body(std::string_view body, const UpdateFeedConfig& config,
                                  std::string_view running_version, UpdateChannel channel,
                                  const model::ClockReading& now) {
  if (body.size() > kManifestMaxBytes) return failed(UpdateFailureKind::ManifestInvalid, "latest.json too large");
  auto manifest = parse_manifest(body);
  if (!manifest) return failed(UpdateFailureKind::ManifestInvalid, "latest.json");
  for (const auto& [key, p] : manifest->platforms) {
    if (p.signature.empty() || !p.url.starts_with("https://") || !is_lower_hex64(p.sha256) || p.size == 0) {
      return failed(UpdateFailureKind::ManifestInvalid, "latest.json platform");
    }
  }
  auto chosen = manifest->platforms.find(std::string(kPlatformKey));
  if (chosen == manifest->platforms.end()) {
    return failed(UpdateFailureKind::ManifestInvalid, "latest.json has no artifact for this platform");
  }
  const auto& platform = chosen->second;
  if (!is_digit_groups(manifest->version)) return failed(UpdateFailureKind::ManifestInvalid, "latest.json field");
  for (unsigned char c : platform.url) {
    if (c < 0x20 || c == ' ' || c == 0x7f) return failed(UpdateFailureKind::ManifestInvalid, "latest.json field");
  }
  if (!manifest->expires || !platform.signature_v2) return failed(UpdateFailureKind::SignatureInvalid);
  std::string signed_lines = signed_text(*manifest, kPlatformKey, platform);
  if (auto ok = verify_signature_v2(signed_lines, *platform.signature_v2, config.key); !ok) {
    return ManifestFailed{ok.error()};
  }
  auto expires = parse_rfc3339(*manifest->expires);
  if (!expires) return failed(UpdateFailureKind::ManifestInvalid, "latest.json field");
  std::int64_t now_seconds =
      now.before_epoch ? -static_cast<std::int64_t>(now.seconds) - 1 : static_cast<std::int64_t>(now.seconds);
  std::uint32_t now_nanos = now.before_epoch ? 0 : now.nanoseconds;
  bool earlier = now_seconds < expires->first || (now_seconds == expires->first && now_nanos < expires->second);
  if (!earlier) return failed(UpdateFailureKind::ManifestInvalid, "update manifest expired");
  UpdateOffer offer{
      manifest->version,   manifest->notes,         manifest->channel,     std::string(kPlatformKey),
      platform.url,        platform.sha256,         platform.size,         manifest->fleet_min_schema.value_or(0),
      config.manifest_url, std::move(signed_lines), *platform.signature_v2};
  if (manifest->channel != channel) return ManifestChannelMismatch{channel, manifest->channel};
  if (parse_release_version(manifest->version) > parse_release_version(running_version)) {
    return ManifestAvailable{std::move(offer)};
  }
  return ManifestUpToDate{};
}

ManifestCheck read_manifest(const ServiceHttpClient& http, const UpdateFeedConfig& config,
                            std::string_view running_version, UpdateChannel channel, const WallClock& clock) {
  if (config.key.empty()) return failed(UpdateFailureKind::NotOfficialBuild);
  auto response = http.get(config.manifest_url, release_fetch_timeout(config.manifest_url), kManifestMaxBytes);
  if (!response) return failed(UpdateFailureKind::Network, response.error().message);
  return check_manifest_body(response->body, config, running_version, channel, clock());
}

}  // namespace korvell::desktop_runtime
