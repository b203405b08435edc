// The one value that crosses from the updater thread to the window: what the
// last pass found. The texts of CheckFailed, Failed and Unavailable are whole
// sentences for the user.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvell::gpui {

inline constexpr std::string_view kUpdateReasonMoveToApplications = "Move Korvell to Applications to update";
inline constexpr std::string_view kUpdateReasonManaged = "Updates are managed by your organization.";
inline constexpr std::string_view kUpdateReasonNotInstalled =
    "This copy of Korvell isn't an installed release, so it doesn't update itself.";
inline constexpr std::string_view kUpdateFolderUnusable =
    "The update couldn't be installed. Korvell kept this version.";

struct UpdateStatus {
  enum class Kind : std::uint8_t {
    Idle = 0,
    UpToDate = 1,
    CheckFailed = 2,
    Downloading = 3,
    Ready = 4,
    DownloadAvailable = 5,
    Failed = 6,
    Unavailable = 7,
  };
  Kind kind = Kind::Idle;
  std::uint8_t percent = 0;  // Downloading
  std::string version;       // Downloading, Ready, DownloadAvailable
  std::string notes;         // Ready
  std::string url;           // DownloadAvailable
  std::string message;       // CheckFailed, Failed; the reason of Unavailable

  static UpdateStatus up_to_date() { return {Kind::UpToDate}; }
  static UpdateStatus check_failed(std::string m) { return {Kind::CheckFailed, 0, {}, {}, {}, std::move(m)}; }
  static UpdateStatus downloading(std::uint8_t p, std::string v) { return {Kind::Downloading, p, std::move(v)}; }
  static UpdateStatus ready(std::string v, std::string n) { return {Kind::Ready, 0, std::move(v), std::move(n)}; }
  static UpdateStatus download_available(std::string v, std::string u) {
    return {Kind::DownloadAvailable, 0, std::move(v), {}, std::move(u)};
  }
  static UpdateStatus failed(std::string m) { return {Kind::Failed, 0, {}, {}, {}, std::move(m)}; }
  static UpdateStatus unavailable(std::string r) { return {Kind::Unavailable, 0, {}, {}, {}, std::move(r)}; }
  bool operator==(const UpdateStatus&) const = default;
};

}  // namespace korvell::gpui
