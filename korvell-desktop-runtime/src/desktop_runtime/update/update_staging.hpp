// One pass of the automatic update: read the stable manifest (and the beta
// one for beta users), choose the offer, download its archive with its size
// and digest checked, unpack it and stage it as a release folder under
// "updates" (see staged_release.hpp), which becomes visible by one rename.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "desktop_runtime/net/service_http_client.hpp"
#include "desktop_runtime/update/update_manifest.hpp"

namespace korvell::desktop_runtime {

inline constexpr std::uint64_t kArtifactMaxBytes = 1'073'741'824;
inline constexpr std::size_t kReleaseNotesMaxChars = 500;
inline constexpr std::string_view kUpdatesManagedText = "Updates are managed by your organization.";

struct UpdateUpToDate {};
struct UpdateCheckFailed {
  std::string sentence;
};
struct UpdateStaged {
  std::string version;
  std::string notes;
};
struct UpdateStagingFailed {
  std::string sentence;
};
struct UpdateNotChecked {
  std::string sentence;
};
using UpdateCheckOutcome =
    std::variant<UpdateUpToDate, UpdateCheckFailed, UpdateStaged, UpdateStagingFailed, UpdateNotChecked>;

using UpdateProgressSink = std::function<void(int percent, std::string_view version)>;
// The staged updates folder, or why this copy cannot update itself.
using StagingTarget = std::variant<std::filesystem::path, std::string>;

UpdateCheckOutcome check_and_stage_update(const ServiceHttpClient& http, const UpdateFeedConfig& config,
                                          std::string_view running_version, bool beta_allowed,
                                          const StagingTarget& target, bool updates_disabled,
                                          const UpdateProgressSink& progress,
                                          const WallClock& clock = system_wall_clock());

// True exactly when KORVELL_DISABLE_AUTO_UPDATE is "1"; read once.
bool update_disabled_by_env();
bool update_disabled_value(const std::optional<std::string>& value);
std::string sanitize_release_notes(std::string_view notes);

// Errors of staging: `invalid_data` marks an integrity fault.
struct StageError {
  bool invalid_data = false;
  std::string message;
};
// Under a process-wide lock: nothing when `done` accepts `destination`
// (false); else fills a fresh sibling folder with `fill`, replaces a
// destination that fails `done` and renames the fresh folder into place
// (true). A failed fill leaves nothing under the destination's name.
std::expected<bool, StageError> stage_and_install_dir(
    const std::filesystem::path& destination, const std::function<bool(const std::filesystem::path&)>& done,
    const std::function<std::expected<void, StageError>(const std::filesystem::path&)>& fill);

}  // namespace korvell::desktop_runtime
