// A SQLCipher connection and its prepared statements, as the storage layer
// uses them: every engine failure becomes `StorageFailed` (the engine's own
// message stays readable through `last_error_message` for diagnostics and
// tests, never for users). A connection is used by one thread at a time; it is
// opened without SQLite's per-connection mutex.
#pragma once

#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "storage/database/storage_result.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace korvell::storage {

// Every connection on a workspace database waits this long for a lock.
inline constexpr int kBusyTimeoutMs = 5000;
// Prepared statements kept per connection.
inline constexpr std::size_t kStatementCacheSize = 16;

class Statement {
 public:
  Statement() = default;
  explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}
  Statement(Statement&& o) noexcept : stmt_(o.stmt_) { o.stmt_ = nullptr; }
  Statement& operator=(Statement&& o) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Parameters are 1-based, as in SQL ("?1"). Empty text and an empty blob
  // bind as empty values, never as NULL.
  Result<void> bind(int index, std::int64_t value);
  Result<void> bind(int index, std::string_view text);
  Result<void> bind_double(int index, double value);
  Result<void> bind_blob(int index, std::span<const std::uint8_t> bytes);
  Result<void> bind_null(int index);
  Result<void> bind_optional(int index, const std::optional<std::string>& text);

  // True when a row is ready, false when the statement is done.
  Result<bool> step();
  // Steps to completion, ignoring rows.
  Result<void> run();
  void reset();
  // Index of a named parameter (":name", "@name", "$name"), 0 when absent.
  int parameter_index(std::string_view name) const;

  int column_count() const;
  std::string column_name(int column) const;
  bool is_null(int column) const;
  std::int64_t column_int64(int column) const;
  double column_double(int column) const;
  std::string column_text(int column) const;  // NULL reads as empty
  std::optional<std::string> column_optional_text(int column) const;
  std::vector<std::uint8_t> column_blob(int column) const;
  int column_type(int column) const;

  sqlite3_stmt* handle() const { return stmt_; }
  // The primary result code of the last step (SQLITE_ROW, SQLITE_CONSTRAINT ...).
  int last_code() const { return last_code_; }
  bool failed_on_constraint() const;

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int last_code_ = 0;
};

class Connection;

// A cached statement lent out for one use; returned to the cache reset.
class CachedStatement {
 public:
  CachedStatement(Statement* stmt, bool* in_use) : stmt_(stmt), in_use_(in_use) {}
  explicit CachedStatement(Statement owned) : owned_(std::move(owned)), stmt_(&owned_) {}
  CachedStatement(CachedStatement&& o) noexcept;
  CachedStatement(const CachedStatement&) = delete;
  CachedStatement& operator=(const CachedStatement&) = delete;
  CachedStatement& operator=(CachedStatement&&) = delete;
  ~CachedStatement();
  Statement* operator->() { return stmt_; }
  Statement& operator*() { return *stmt_; }

 private:
  Statement owned_;
  Statement* stmt_ = nullptr;
  bool* in_use_ = nullptr;
};

struct OpenOptions {
  bool create = true;
  bool read_only = false;
};

class Connection {
 public:
  // Read-write (or read-only), URI names allowed, no per-connection mutex,
  // extended result codes, busy timeout of 5 s. A path holding a zero byte
  // fails.
  static Result<Connection> open(const std::filesystem::path& path, OpenOptions options = {});

  Connection() = default;
  Connection(Connection&& o) noexcept;
  Connection& operator=(Connection&& o) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();  // rolls back a transaction that is still open

  sqlite3* handle() const { return db_; }
  bool is_open() const { return db_ != nullptr; }
  void close();

  // Runs a batch of statements; a text holding a zero byte fails.
  Result<void> exec(std::string_view sql);
  Result<Statement> prepare(std::string_view sql);
  // From the cache of up to 16 statements.
  Result<CachedStatement> cached(std::string_view sql);

  // First column of the first row as an integer / text; StorageFailed when
  // there is no row.
  Result<std::int64_t> query_int64(std::string_view sql);
  Result<std::optional<std::string>> query_optional_text(std::string_view sql);

  bool in_transaction() const;
  std::int64_t total_changes() const;
  // Rows changed by the last INSERT, UPDATE or DELETE, and the rowid of the last insert.
  std::int64_t changes() const;
  std::int64_t last_insert_rowid() const;
  std::string last_error_message() const;
  // The engine's message when the last failure was a constraint violation
  // (callers that retry on one particular constraint look at its text).
  std::optional<std::string> last_constraint_violation() const;

 private:
  explicit Connection(sqlite3* db) : db_(db) {}
  struct CacheEntry {
    std::string sql;
    Statement statement;
    bool in_use = false;
  };
  sqlite3* db_ = nullptr;
  std::list<CacheEntry> cache_;
};

// A write transaction: "BEGIN IMMEDIATE" unless the connection is already
// inside a transaction, in which case it joins that one and neither commits
// nor rolls back. Dropped without commit, a transaction it began is rolled back.
// Committing again after a commit succeeds; committing after a rollback fails.
class WriteTransaction {
 public:
  static Result<WriteTransaction> begin(Connection& connection);
  WriteTransaction(WriteTransaction&& o) noexcept;
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;
  WriteTransaction& operator=(WriteTransaction&&) = delete;
  ~WriteTransaction();

  Result<void> commit();
  void rollback();
  bool owns_transaction() const { return owns_; }

 private:
  WriteTransaction(Connection* c, bool owns) : connection_(c), owns_(owns) {}
  Connection* connection_ = nullptr;
  bool owns_ = false;
  bool done_ = false;
  bool rolled_back_ = false;  // by rollback() or by a failed commit
};

}  // namespace korvell::storage
