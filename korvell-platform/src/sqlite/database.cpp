#include "sqlite/database.hpp"

#include <sqlite3.h>

#include <climits>
#include <string>

#include "crypto/wiped_string.hpp"
#include "encoding/hex.hpp"

namespace korvell::platform::sqlite {
namespace {

int open_flags(OpenMode mode) {
  int flags = SQLITE_OPEN_NOMUTEX;  // one thread at a time per connection
  switch (mode) {
    case OpenMode::read_only: return flags | SQLITE_OPEN_READONLY;
    case OpenMode::read_write: return flags | SQLITE_OPEN_READWRITE;
    case OpenMode::read_write_create: return flags | SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  }
  return flags | SQLITE_OPEN_READONLY;
}

// SQLCipher logs a refused key to stderr by default. The settings are
// process-wide and take their defaults when the first key is applied, so they
// are set again after each key.
constexpr const char* kQuietCipherLog = "PRAGMA cipher_log_level = NONE; PRAGMA cipher_log = off;";

// Reading the schema is the first access that decrypts a page.
constexpr const char* kKeyCheck = "SELECT count(*) FROM sqlite_master;";

}  // namespace

void Database::Close::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

std::expected<Database, SqliteError> Database::open(const std::filesystem::path& path, OpenMode mode) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &raw, open_flags(mode), nullptr);
  Database db(raw);  // closes the handle even when opening failed
  if (rc != SQLITE_OK) return std::unexpected(error_from(raw, rc));
  sqlite3_extended_result_codes(raw, 1);
  return db;
}

std::expected<void, SqliteError> Database::key(ByteView raw_key) {
  if (raw_key.size() != kRawKeySize) {
    return std::unexpected(SqliteError{SQLITE_MISUSE, SQLITE_MISUSE, "a raw database key must be 32 bytes"});
  }
  // Built only from the key's own hex digits: no outside text reaches the SQL.
  crypto::WipedString hex(encoding::hex_encode(raw_key));
  crypto::WipedString sql;
  sql.text.reserve(hex.text.size() + 32);
  sql.text.append("PRAGMA key = \"x'").append(hex.text).append("'\";");
  int rc = sqlite3_exec(db_.get(), sql.text.c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return std::unexpected(error_from(db_.get(), rc));
  if (auto quiet = execute(kQuietCipherLog); !quiet) return quiet;
  return execute(kKeyCheck);
}

std::expected<void, SqliteError> Database::execute(std::string_view sql) {
  std::string text(sql);  // sqlite3_exec needs a terminated string
  int rc = sqlite3_exec(db_.get(), text.c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return std::unexpected(error_from(db_.get(), rc));
  return {};
}

std::expected<Statement, SqliteError> Database::prepare(std::string_view sql) {
  if (sql.size() > static_cast<std::size_t>(INT_MAX)) {
    return std::unexpected(SqliteError{SQLITE_TOOBIG, SQLITE_TOOBIG, "statement text too long"});
  }
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db_.get(), sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return std::unexpected(error_from(db_.get(), rc));
  }
  if (stmt == nullptr) {
    return std::unexpected(SqliteError{SQLITE_MISUSE, SQLITE_MISUSE, "statement text holds no statement"});
  }
  return Statement(db_.get(), stmt);
}

std::expected<void, SqliteError> Database::set_busy_timeout(int milliseconds) {
  int rc = sqlite3_busy_timeout(db_.get(), milliseconds);
  if (rc != SQLITE_OK) return std::unexpected(error_from(db_.get(), rc));
  return {};
}

std::int64_t Database::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_.get()); }
std::int64_t Database::changes() const { return sqlite3_changes64(db_.get()); }
bool Database::in_transaction() const { return sqlite3_get_autocommit(db_.get()) == 0; }

}  // namespace korvell::platform::sqlite
