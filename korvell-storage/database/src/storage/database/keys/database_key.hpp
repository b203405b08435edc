// The 32-byte key of a workspace database and how a connection is keyed.
//
// Key text: the 32 bytes as 64 lowercase hexadecimal digits; this is what a
// secret-store slot holds. Key literal: `"x'<key text>'"` (69 characters),
// which SQLCipher takes as the raw key, so no key derivation runs. Keying
// statement: `PRAGMA key = <literal>;`. Every buffer that held key bytes, key
// text, a literal or a statement is wiped before it is released.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "storage/database/files/secure_wipe.hpp"
#include "storage/database/storage_result.hpp"

namespace korvell::storage {

class Connection;

class DatabaseKey {
 public:
  static constexpr std::size_t kSize = 32;
  DatabaseKey() = default;
  explicit DatabaseKey(const std::array<std::uint8_t, kSize>& bytes) : bytes_(bytes) {}
  DatabaseKey(const DatabaseKey&) = default;
  DatabaseKey& operator=(const DatabaseKey&) = default;
  ~DatabaseKey() { wipe(); }

  std::array<std::uint8_t, kSize>& bytes() { return bytes_; }
  const std::array<std::uint8_t, kSize>& bytes() const { return bytes_; }
  void wipe() { secure_wipe(bytes_.data(), bytes_.size()); }
  bool is_zero() const;
  bool operator==(const DatabaseKey& o) const { return bytes_ == o.bytes_; }

 private:
  std::array<std::uint8_t, kSize> bytes_{};
};

inline constexpr std::string_view kLocalDataKeySlot = "local-data-key-v1";
inline constexpr std::string_view kWorkspaceDataKeySlotPrefix = "workspace-data-key-v1.";
inline constexpr std::string_view kFirstLocalDatabaseName = "local.sqlite3";

// 32 bytes from the system random source, or EntropyUnavailable.
Result<DatabaseKey> generate_database_key();
// The 64-character lowercase text.
std::string hex_encode_32(const DatabaseKey& key);
// Exactly 64 hexadecimal digits (either case), else InvalidValue
// "stored workspace data key".
Result<DatabaseKey> decode_hex32(std::string_view text);
// `"x'<key text>'"`.
std::string raw_key_literal(const DatabaseKey& key);

// The secret-store slot of a workspace's key: "local-data-key-v1" for the
// database file named exactly "local.sqlite3", else
// "workspace-data-key-v1." followed by the workspace id.
std::string workspace_key_slot(const std::filesystem::path& database_path, std::string_view workspace_id);

// How the desktop layer reaches the secret store: it never reads the store
// itself; the caller passes an opaque context value and these callbacks.
struct KeyCallbacks {
  std::uint64_t context = 0;
  // The slot's text, or nullopt when the slot is empty.
  std::function<Result<std::optional<std::string>>(std::uint64_t, std::string_view slot)> read;
  std::function<Result<void>(std::uint64_t, std::string_view slot, std::string_view text)> write;
  std::function<Result<void>(std::uint64_t, std::string_view slot)> remove;
};

// Reads the slot of the workspace (database path and workspace id); an empty
// slot beside a missing or empty database file gets a new key, written to the
// slot. An empty slot beside a non-empty database is StorageFailed: a new key
// would not decrypt it.
Result<DatabaseKey> load_or_create_workspace_key(const KeyCallbacks& callbacks,
                                                 const std::filesystem::path& database_path,
                                                 std::string_view workspace_id);

// Keys the connection. REQUIRES: nothing has read the database yet. A wrong
// key shows only at the first read.
Result<void> apply_database_key(Connection& connection, const DatabaseKey& key);

// Refuses a library that is not a suitable SQLCipher build: the compile
// options must hold ENABLE_MATH_FUNCTIONS, "PRAGMA cipher_version" must be
// non-empty, and the `median` aggregate must give SQLite's results.
Result<void> check_cipher_build(Connection& connection);

}  // namespace korvell::storage
