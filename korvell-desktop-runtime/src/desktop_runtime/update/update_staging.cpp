#include "desktop_runtime/update/update_staging.hpp"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <mutex>

#include "desktop_runtime/settings/small_json_file.hpp"
#include "desktop_runtime/update/staged_release.hpp"
#include "platform/archive/safe_tar.hpp"
#include "platform/crypto/sha256.hpp"
#include "platform/encoding/hex.hpp"
#include "platform/files/read_file.hpp"
#include "platform/unicode/utf8.hpp"

namespace korvell::desktop_runtime {
namespace {

constexpr std::string_view kStableSegment = "/stable/latest/";
constexpr std::string_view kBetaSegment = "/beta/latest/";
constexpr std::string_view kNoBundle = "no Korvell.app in the update";

std::mutex& staging_mutex() {
  static std::mutex m;
  return m;
}

std::expected<void, StageError> download_verified(const ServiceHttpClient& http, const UpdateOffer& offer,
                                                  const std::filesystem::path& file,
                                                  const UpdateProgressSink& progress) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) return std::unexpected(StageError{false, "cannot create " + file.string()});
  platform::crypto::Sha256Hasher hasher;
  std::uint64_t received = 0;
  bool oversized = false;
  int reported = -1;
  auto sink = [&](std::string_view chunk) {
    if (received + chunk.size() > offer.size) {
      oversized = true;
      return false;
    }
    received += chunk.size();
    hasher.update(platform::as_bytes(chunk));
    out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    int percent = static_cast<int>(received * 99 / offer.size);
    if (percent != reported && progress) {
      reported = percent;
      progress(percent, offer.version);
    }
    return static_cast<bool>(out);
  };
  auto downloaded = http.download(offer.url, release_fetch_timeout(offer.url), sink);
  if (oversized) return std::unexpected(StageError{true, "archive too large"});
  if (!downloaded) return std::unexpected(StageError{false, downloaded.error().message});
  out.close();
  if (!out) return std::unexpected(StageError{false, "cannot write " + file.string()});
  if (received != offer.size || platform::encoding::hex_encode(hasher.finalize()) != offer.sha256) {
    return std::unexpected(StageError{true, "archive failed its integrity check"});
  }
  return {};
}

std::expected<void, StageError> fill_release(const ServiceHttpClient& http, const UpdateOffer& offer,
                                             const std::string& record, const UpdateProgressSink& progress,
                                             const std::filesystem::path& staging) {
  auto archive = staging / kStagedArchiveName;
  if (auto ok = download_verified(http, offer, archive, progress); !ok) return ok;
  auto unpacked =
      platform::archive::unpack_tar_gz(archive, staging, {std::string(kBundleName), kBundleMaxExpandedBytes});
  if (!unpacked) return std::unexpected(StageError{unpacked.error().invalid_data, unpacked.error().message});
  std::error_code ec;
  if (!std::filesystem::is_directory(staging / kBundleName, ec))
    return std::unexpected(StageError{true, std::string(kNoBundle)});
  auto signature = write_small_file(staging / kStagedSignatureName,
                                    offer.signed_lines + "signature_v2=" + offer.signature_v2 + "\n");
  if (!signature) return std::unexpected(StageError{false, signature.error()});
  auto written = write_small_file(staging / kStagedRecordName, record);
  if (!written) return std::unexpected(StageError{false, written.error()});
  return {};
}

}  // namespace

bool update_disabled_value(const std::optional<std::string>& value) { return value && *value == "1"; }

bool update_disabled_by_env() {
  static const bool disabled = [] {
    const char* value = std::getenv("KORVELL_DISABLE_AUTO_UPDATE");
    return update_disabled_value(value ? std::optional<std::string>(value) : std::nullopt);
  }();
  return disabled;
}

std::string sanitize_release_notes(std::string_view notes) {
  std::u32string kept;
  for (char32_t c :
       platform::unicode::decode_utf8(notes, platform::unicode::InvalidUtf8::replace).value_or(std::u32string())) {
    bool drop = (c < 0x20 && c != 0x0a) || (c >= 0x7f && c <= 0x9f) || c == 0x200e || c == 0x200f ||
                (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
    if (!drop) kept.push_back(c);
  }
  auto is_space = [](char32_t c) {
    return c == ' ' || c == '\n' || c == '\t' || c == 0x0b || c == 0x0c || c == '\r' || c == 0x85 || c == 0xa0 ||
           c == 0x1680 || (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f ||
           c == 0x3000;
  };
  std::size_t begin = 0, end = kept.size();
  while (begin < end && is_space(kept[begin])) ++begin;
  while (end > begin && is_space(kept[end - 1])) --end;
  kept = kept.substr(begin, end - begin);
  bool cut = kept.size() > kReleaseNotesMaxChars;
  if (cut) kept.resize(kReleaseNotesMaxChars);
  std::string out = platform::unicode::encode_utf8(kept);
  if (cut) out += "\u2026";
  return out;
}

std::expected<bool, StageError> stage_and_install_dir(
    const std::filesystem::path& destination, const std::function<bool(const std::filesystem::path&)>& done,
    const std::function<std::expected<void, StageError>(const std::filesystem::path&)>& fill) {
  std::lock_guard guard(staging_mutex());
  if (done(destination)) return false;
  static std::atomic<std::uint64_t> counter{0};
  auto staging = destination;
  staging += ".staging-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  std::error_code ec;
  std::filesystem::remove_all(staging, ec);
  std::filesystem::create_directories(staging, ec);
  if (ec) return std::unexpected(StageError{false, "cannot create " + staging.string() + ": " + ec.message()});
  auto filled = fill(staging);
  if (filled) {
    std::filesystem::remove_all(destination, ec);
    std::filesystem::rename(staging, destination, ec);
    if (ec) filled = std::unexpected(StageError{false, "cannot move the staged release: " + ec.message()});
  }
  if (!filled) {
    std::filesystem::remove_all(staging, ec);
    return std::unexpected(filled.error());
  }
  return true;
}

UpdateCheckOutcome check_and_stage_update(const ServiceHttpClient& http, const UpdateFeedConfig& config,
                                          std::string_view running_version, bool beta_allowed,
                                          const StagingTarget& target, bool updates_disabled,
                                          const UpdateProgressSink& progress, const WallClock& clock) {
  if (updates_disabled) return UpdateNotChecked{std::string(kUpdatesManagedText)};
  if (config.key.empty()) {
    return UpdateNotChecked{std::string(update_failure_sentence(UpdateFailureKind::NotOfficialBuild))};
  }
  if (const auto* reason = std::get_if<std::string>(&target)) return UpdateNotChecked{*reason};
  const auto& updates_dir = std::get<std::filesystem::path>(target);

  ManifestCheck stable = read_manifest(http, config, running_version, UpdateChannel::stable, clock);
  std::optional<ManifestCheck> beta;
  if (auto at = config.manifest_url.find(kStableSegment); beta_allowed && at != std::string::npos) {
    UpdateFeedConfig beta_config = config;
    beta_config.manifest_url.replace(at, kStableSegment.size(), kBetaSegment);
    beta = read_manifest(http, beta_config, running_version, UpdateChannel::beta, clock);
  }
  auto is_failed = [](const ManifestCheck& c) { return std::holds_alternative<ManifestFailed>(c); };
  auto is_available = [](const ManifestCheck& c) { return std::holds_alternative<ManifestAvailable>(c); };
  const ManifestCheck* chosen = &stable;
  if (is_failed(stable)) {
    if (beta && !is_failed(*beta)) chosen = &*beta;
  } else if (beta && is_available(*beta) && !is_available(stable)) {
    chosen = &*beta;
  } else if (beta && is_available(*beta) && is_available(stable)) {
    if (parse_release_version(std::get<ManifestAvailable>(*beta).offer.version) >
        parse_release_version(std::get<ManifestAvailable>(stable).offer.version)) {
      chosen = &*beta;
    }
  }

  if (const auto* failure = std::get_if<ManifestFailed>(chosen)) {
    auto kind = failure->error.kind;
    std::string sentence(update_failure_sentence(kind));
    if (kind == UpdateFailureKind::NotOfficialBuild || kind == UpdateFailureKind::PlatformUnsupported) {
      return UpdateNotChecked{sentence};
    }
    return UpdateCheckFailed{sentence};
  }
  const auto* available = std::get_if<ManifestAvailable>(chosen);
  if (available == nullptr) return UpdateUpToDate{};
  const UpdateOffer& offer = available->offer;
  if (offer.size > kArtifactMaxBytes) {
    return UpdateStagingFailed{std::string(update_failure_sentence(UpdateFailureKind::IntegrityFailed))};
  }
  std::string record = staged_update_record(offer.version, offer.sha256);
  auto destination = updates_dir / offer.version;
  auto done = [&](const std::filesystem::path& folder) {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder / kBundleName, ec)) return false;
    auto text = platform::files::read_text_file(folder / kStagedRecordName, record.size() + 1);
    return text && *text == record;
  };
  auto fill = [&](const std::filesystem::path& staging) {
    return fill_release(http, offer, record, progress, staging);
  };
  auto staged = stage_and_install_dir(destination, done, fill);
  if (!staged) {
    auto kind = staged.error().invalid_data ? UpdateFailureKind::IntegrityFailed : UpdateFailureKind::Network;
    return UpdateStagingFailed{std::string(update_failure_sentence(kind))};
  }
  if (*staged && progress) progress(100, offer.version);
  return UpdateStaged{offer.version, sanitize_release_notes(offer.notes)};
}

}  // namespace korvell::desktop_runtime
