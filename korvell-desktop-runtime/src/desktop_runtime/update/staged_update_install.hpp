// Installing a staged release at launch, before any window exists: the
// newest staged release newer than the running one is checked in a verifier
// process of its own (signature and archive against the bundle's tree;
// polled every 50 ms, killed after 120 s), exchanged with the running bundle
// in one atomic rename (renameat2 with RENAME_EXCHANGE), the old copy is
// deleted and the process image replaced by the new release. Failures leave
// the running release in place, are written to the event log and kept in
// the staged-update outcome for the window.
//
// Bundle layout on Linux: <folder>/Korvell.app/bin/<executable>.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "desktop_runtime/event_log/event_log.hpp"
#include "platform/files/file_lock.hpp"

namespace korvell::desktop_runtime {

inline constexpr std::string_view kUpdateRelaunchFailedSentence =
    "The update is installed. Quit and reopen Korvell to use it.";

struct StagedUpdateOutcome {
  std::string sentence;
  std::string stage;
  bool operator==(const StagedUpdateOutcome&) const = default;
};

// The process-wide slot: set once at start-up, taken (and emptied) by the
// window's updater.
class StagedUpdateOutcomeSlot {
 public:
  void set(StagedUpdateOutcome outcome);
  std::optional<StagedUpdateOutcome> take();

 private:
  std::mutex mutex_;
  std::optional<StagedUpdateOutcome> outcome_;
};
StagedUpdateOutcomeSlot& staged_update_outcome();

struct LaunchUpdateSettings {
  std::filesystem::path executable;
  std::filesystem::path updates_dir;
  std::string running_version;
  std::filesystem::path verifier;  // the trusted verifier program of the running copy
  std::string verification_key;    // Base64 Ed25519 public key
  std::chrono::milliseconds poll_interval{50};
  std::chrono::milliseconds verify_timeout{120'000};
  EventLog* event_log = nullptr;
  // Replaces the process image; returns only when that failed.
  std::function<void(const std::filesystem::path&)> relaunch;
  StagedUpdateOutcomeSlot* outcome = nullptr;
};

std::optional<std::filesystem::path> app_bundle_path(const std::filesystem::path& executable);
bool can_replace_in_place(const std::filesystem::path& bundle, const std::filesystem::path& folder);
// execv of `executable` with this process's arguments after the first.
void relaunch_current_exe(const std::filesystem::path& executable);

// Returns the updates folder's lock, to be kept for the life of the process
// (none when the step ended before taking it). Returns at all only when the
// process image was not replaced.
std::optional<platform::files::FileLock> apply_staged_update_at_launch(const LaunchUpdateSettings& settings);

}  // namespace korvell::desktop_runtime
