// The installation's identity records in the identity folder (the data
// folder): the installation id, the lock files that serialise the device
// credential records, the secret-store items holding those records and the
// account refresh token, and the random texts the account code needs.
//
// "installation-v1": exactly 33 bytes, 32 lower-case hex digits (16 random
// bytes) and a line feed; owner-only (0600), a regular file with one link,
// owned by the folder's owner. It appears complete or not at all: it is
// written to an unnamed file that is linked into place only once flushed,
// so an interrupted first start leaves no half-written record behind.
//
// Every failure here is the record model's StorageFailed; nothing is
// repaired, replaced or deleted.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "desktop_runtime/settings/time_and_random.hpp"
#include "model/model_error.hpp"
#include "platform/files/file_lock.hpp"
#include "platform/secrets/secret_store.hpp"

namespace korvell::desktop_runtime {

inline constexpr std::string_view kInstallationRecordName = "installation-v1";
inline constexpr std::string_view kDeviceRecordsLockName = "general-device-records-v1.lock";
inline constexpr std::string_view kAccountRevokedMarkerName = "account-revoked-v1";
inline constexpr std::string_view kRefreshTokenItem = "identity-refresh-v1";
inline constexpr std::size_t kDeviceRecordsMaxBytes = 16384;
// The secret-store service of the identity items (the application's id).
inline constexpr std::string_view kIdentitySecretService = "korvell";
// Marks a live device API key; a setting.
inline constexpr std::string_view kLiveApiKeyPrefix = "kvl_live_";

struct FolderIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  uid_t owner = 0;
};

// The 32 digits, creating the record on first use.
model::ModelResult<std::string> read_identity_record(const std::filesystem::path& folder,
                                                     const RandomSource& random = system_random_source());
model::ModelResult<void> check_identity_file(const std::filesystem::path& folder, const std::filesystem::path& record,
                                             const FolderIdentity& recorded, int record_fd);

// Never waits: a lock held by anyone (this process included) fails at once.
model::ModelResult<platform::files::FileLock> open_locked_file(const std::filesystem::path& path);
// `owner_key`: exactly 64 lower-case hex digits.
model::ModelResult<platform::files::FileLock> lock_device_owner(const std::filesystem::path& folder,
                                                                std::string_view owner_key);
void release_locked_file(platform::files::FileLock lock);

// "general-device-records-v1-" and the hex SHA-256 of the folder path.
std::string device_records_item_name(const std::filesystem::path& folder);
model::ModelResult<std::optional<std::string>> read_device_records_item(platform::secrets::SecretStore& store,
                                                                        const std::filesystem::path& folder);
model::ModelResult<std::optional<std::string>> read_keychain_text(platform::secrets::SecretStore& store,
                                                                  std::string_view name);
model::ModelResult<void> delete_keychain_item(platform::secrets::SecretStore& store, std::string_view name);
model::ModelResult<void> store_refresh_token(platform::secrets::SecretStore& store, std::string_view token);

model::ModelResult<std::filesystem::path> canonical_identity_folder(std::filesystem::path path);
model::ModelResult<std::string> random_hex_32(const RandomSource& random = system_random_source());
model::ModelResult<std::string> api_key_text(const RandomSource& random = system_random_source());
// Flushes the folder holding `path` (after creating, renaming or removing it).
model::ModelResult<void> sync_parent_folder(const std::filesystem::path& path);

// Tries the mutex every 2 ms until `deadline`; none when it stayed taken.
std::optional<std::unique_lock<std::mutex>> lock_with_deadline(std::mutex& mutex,
                                                               std::chrono::steady_clock::time_point deadline);

}  // namespace korvell::desktop_runtime
