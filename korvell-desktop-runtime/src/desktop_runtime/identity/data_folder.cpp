#include "desktop_runtime/identity/data_folder.hpp"

#include "platform/system/user_folders.hpp"

namespace korvell::desktop_runtime {

model::ModelResult<std::filesystem::path> app_data_dir(const platform::system::Environment& env) {
  auto home = platform::system::data_home(env);
  if (!home) return std::unexpected(model::ModelError::storage_failed());
  return *home / kAppFolderName;
}

std::expected<std::filesystem::path, std::string> staged_updates_dir(const platform::system::Environment& env) {
  auto data = app_data_dir(env);
  if (!data) return std::unexpected(std::string(kNoAppDataDir));
  return *data / kStagedUpdatesFolderName;
}

std::optional<std::filesystem::path> log_folder(const platform::system::Environment& env) {
  auto state = platform::system::state_home(env);
  if (!state) return std::nullopt;
  return *state / kAppFolderName / "logs";
}

std::expected<InstanceLockOutcome, platform::files::FileError> instance_lock(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    return std::unexpected(platform::files::file_error_from_errno(ec.value(), "cannot create folder", folder));
  }
  auto lock = platform::files::FileLock::try_acquire(folder / kInstanceLockName);
  if (lock) return InstanceLockOutcome(std::move(*lock));
  if (lock.error().kind == platform::files::FileError::Kind::lock_held) return InstanceLockOutcome(HeldElsewhere{});
  return std::unexpected(lock.error());
}

}  // namespace korvell::desktop_runtime
