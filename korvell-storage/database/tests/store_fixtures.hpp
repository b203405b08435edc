// Keys, folders and database files shared by the workspace database tests.
#pragma once

#include <filesystem>
#include <string>

#include "platform/crypto/sha256.hpp"
#include "platform/encoding/hex.hpp"
#include "storage/database/keys/database_key.hpp"
#include "storage/database/sqlite/connection.hpp"
#include "temp_folder.hpp"

namespace korvell::storage::testing {

inline DatabaseKey test_key(std::uint8_t seed) {
  DatabaseKey key;
  for (std::size_t i = 0; i < key.bytes().size(); ++i) key.bytes()[i] = static_cast<std::uint8_t>(seed + i * 7);
  return key;
}

inline std::string file_digest(const std::filesystem::path& path) {
  return platform::encoding::hex_encode(platform::crypto::sha256(platform::as_bytes(read_file(path))));
}

inline bool entry_exists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

// An unencrypted database with one table and one row, at the given version.
inline void make_plain_database(const std::filesystem::path& path, int user_version) {
  std::filesystem::create_directories(path.parent_path());
  auto c = Connection::open(path);
  (void)c->exec("CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('kept');");
  (void)c->exec("PRAGMA user_version = " + std::to_string(user_version) + ";");
}

// The text of the first column of the first row, read under the key.
inline std::string read_text_with_key(const std::filesystem::path& path, const DatabaseKey& key,
                                      const std::string& sql) {
  auto c = Connection::open(path, OpenOptions{.create = false});
  if (!c || !apply_database_key(*c, key)) return "<open failed>";
  auto v = c->query_optional_text(sql);
  if (!v || !v->has_value()) return "<no value>";
  return **v;
}

}  // namespace korvell::storage::testing
