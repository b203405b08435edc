// One connection to a SQLCipher database file. Move-only; closed when
// destroyed. Like the underlying connection it may be used from one thread at
// a time; callers that share it put a lock around it.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string_view>

#include "encoding/bytes.hpp"
#include "sqlite/sqlite_error.hpp"
#include "sqlite/statement.hpp"

namespace korvell::platform::sqlite {

// Raw database keys are exactly this long (SQLCipher's AES-256 key).
inline constexpr std::size_t kRawKeySize = 32;

enum class OpenMode {
  read_only,
  read_write,         // the file must exist
  read_write_create,  // created when missing
};

class Database {
 public:
  static std::expected<Database, SqliteError> open(const std::filesystem::path& path,
                                                   OpenMode mode = OpenMode::read_write_create);

  Database(Database&&) noexcept = default;
  Database& operator=(Database&&) noexcept = default;
  ~Database() = default;

  // Keys the connection with a raw 32-byte key and proves it by reading the
  // schema: a wrong key (or a file that is not a database) gives SQLITE_NOTADB.
  // Must come before any other statement on an encrypted database. SQLCipher's
  // own log is switched off here so an expected refusal prints nothing.
  std::expected<void, SqliteError> key(ByteView raw_key);

  // Runs one or more statements that take no parameters.
  std::expected<void, SqliteError> execute(std::string_view sql);
  std::expected<Statement, SqliteError> prepare(std::string_view sql);

  std::expected<void, SqliteError> set_busy_timeout(int milliseconds);
  std::int64_t last_insert_rowid() const;
  std::int64_t changes() const;  // rows changed by the last statement
  bool in_transaction() const;
  sqlite3* handle() const { return db_.get(); }

 private:
  struct Close { void operator()(sqlite3* db) const; };
  explicit Database(sqlite3* db) : db_(db) {}

  std::unique_ptr<sqlite3, Close> db_;
};

}  // namespace korvell::platform::sqlite
