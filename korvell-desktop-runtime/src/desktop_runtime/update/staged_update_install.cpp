#include "desktop_runtime/update/staged_update_install.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <thread>

#include "desktop_runtime/identity/data_folder.hpp"
#include "desktop_runtime/update/staged_release.hpp"
#include "desktop_runtime/update/update_manifest.hpp"
#include "platform/process/child_process.hpp"

namespace korvell::desktop_runtime {
namespace {

constexpr std::string_view kLogPrefix = "update install failed at launch: ";

struct Candidate {
  std::filesystem::path entry;
  ReleaseVersion version;
};

bool is_digit_groups(std::string_view s) {
  if (s.empty()) return false;
  std::size_t piece = 0;
  for (char c : s) {
    if (c == '.') {
      if (piece == 0) return false;
      piece = 0;
    } else if (c >= '0' && c <= '9') {
      ++piece;
    } else {
      return false;
    }
  }
  return piece != 0;
}

void report(const LaunchUpdateSettings& settings, std::string_view stage, std::string_view sentence) {
  if (settings.event_log)
    settings.event_log->append(std::string(kLogPrefix) + std::string(stage) + ": " + std::string(sentence));
  if (settings.outcome) settings.outcome->set(StagedUpdateOutcome{std::string(sentence), std::string(stage)});
}

void fail(const LaunchUpdateSettings& settings, UpdateFailureKind kind, const std::filesystem::path& entry) {
  std::error_code ec;
  if (kind == UpdateFailureKind::IntegrityFailed) std::filesystem::remove_all(entry, ec);
  report(settings, update_failure_stage(kind), update_failure_sentence(kind));
}

// The verifier's verdict: nothing on success, else the failure kind.
std::optional<UpdateFailureKind> verify(const LaunchUpdateSettings& settings, const std::filesystem::path& entry) {
  auto child = platform::process::ChildProcess::start(settings.verifier, {entry.string(), settings.verification_key});
  if (!child) return UpdateFailureKind::IntegrityFailed;
  auto started = std::chrono::steady_clock::now();
  while (true) {
    auto status = child->try_wait();
    if (!status) return UpdateFailureKind::IntegrityFailed;
    if (*status) return (*status)->success() ? std::nullopt : std::optional(UpdateFailureKind::IntegrityFailed);
    if (std::chrono::steady_clock::now() - started > settings.verify_timeout) {
      child->kill_and_wait();
      return UpdateFailureKind::VerifyTimedOut;
    }
    std::this_thread::sleep_for(settings.poll_interval);
  }
}

}  // namespace

void StagedUpdateOutcomeSlot::set(StagedUpdateOutcome outcome) {
  std::lock_guard guard(mutex_);
  outcome_ = std::move(outcome);
}

std::optional<StagedUpdateOutcome> StagedUpdateOutcomeSlot::take() {
  std::lock_guard guard(mutex_);
  return std::exchange(outcome_, std::nullopt);
}

StagedUpdateOutcomeSlot& staged_update_outcome() {
  static StagedUpdateOutcomeSlot slot;
  return slot;
}

std::optional<std::filesystem::path> app_bundle_path(const std::filesystem::path& executable) {
  auto bin = executable.parent_path();
  auto bundle = bin.parent_path();
  if (executable.filename().empty() || bin.filename() != "bin" || bundle.filename() != kBundleName) {
    return std::nullopt;
  }
  return bundle;
}

bool can_replace_in_place(const std::filesystem::path& bundle, const std::filesystem::path& folder) {
  for (const auto& part : bundle) {
    if (part == "AppTranslocation") return false;
  }
  struct stat bundle_info {};
  if (::stat(bundle.c_str(), &bundle_info) != 0) return false;
  auto probe = folder;
  struct stat info {};
  while (::stat(probe.c_str(), &info) != 0) {
    if (!probe.has_relative_path() || probe == probe.parent_path()) return false;
    probe = probe.parent_path();
  }
  return info.st_dev == bundle_info.st_dev;
}

void relaunch_current_exe(const std::filesystem::path& executable) {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  std::string current;
  for (char c : all) {
    if (c == '\0') {
      args.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  std::vector<char*> argv;
  std::string program = executable.string();
  argv.push_back(program.data());
  for (std::size_t i = 1; i < args.size(); ++i) argv.push_back(args[i].data());
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
}

std::optional<platform::files::FileLock> apply_staged_update_at_launch(const LaunchUpdateSettings& settings) {
  auto bundle = app_bundle_path(settings.executable);
  if (!bundle || !can_replace_in_place(*bundle, settings.updates_dir)) return std::nullopt;
  auto locked = instance_lock(settings.updates_dir);
  if (!locked || !std::holds_alternative<platform::files::FileLock>(*locked)) return std::nullopt;
  auto lock = std::move(std::get<platform::files::FileLock>(*locked));

  auto running = parse_release_version(settings.running_version);
  std::optional<Candidate> chosen;
  std::error_code ec;
  for (const auto& item : std::filesystem::directory_iterator(settings.updates_dir, ec)) {
    auto record = read_staged_record(item.path() / kStagedRecordName);
    if (!record || !is_digit_groups(record->first)) continue;
    std::error_code dir_ec;
    if (!std::filesystem::is_directory(item.path() / kBundleName, dir_ec)) continue;
    auto version = parse_release_version(record->first);
    if (!(version > running)) {
      std::filesystem::remove_all(item.path(), dir_ec);
      continue;
    }
    if (!chosen || version > chosen->version) chosen = Candidate{item.path(), version};
  }
  if (!chosen) return lock;

  if (auto failure = verify(settings, chosen->entry)) {
    fail(settings, *failure, chosen->entry);
    return lock;
  }
  auto staged_bundle = chosen->entry / kBundleName;
  if (!std::filesystem::is_directory(staged_bundle, ec) ||
      ::renameat2(AT_FDCWD, staged_bundle.c_str(), AT_FDCWD, bundle->c_str(), RENAME_EXCHANGE) != 0) {
    fail(settings, UpdateFailureKind::SwapFailed, chosen->entry);
    return lock;
  }
  std::filesystem::remove_all(staged_bundle, ec);
  std::filesystem::remove_all(chosen->entry, ec);
  if (settings.relaunch) settings.relaunch(settings.executable);
  // Still here: the new release is in place but this process runs the old
  // code. Say so rather than carry on silently.
  report(settings, "relaunch", kUpdateRelaunchFailedSentence);
  return lock;
}

}  // namespace korvell::desktop_runtime
