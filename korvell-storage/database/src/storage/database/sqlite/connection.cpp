#include "storage/database/sqlite/connection.hpp"

#include <sqlite3.h>

#include "storage/database/sqlite/median_function.hpp"

#include <climits>
#include <mutex>
#include <utility>

namespace korvell::storage {

Statement& Statement::operator=(Statement&& o) noexcept {
  if (this != &o) {
    if (stmt_ != nullptr) sqlite3_finalize(stmt_);
    stmt_ = o.stmt_;
    last_code_ = o.last_code_;
    o.stmt_ = nullptr;
  }
  return *this;
}

Statement::~Statement() {
  if (stmt_ != nullptr) sqlite3_finalize(stmt_);
}

Result<void> Statement::bind(int index, std::int64_t value) {
  if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) return storage_failed();
  return {};
}

Result<void> Statement::bind(int index, std::string_view text) {
  // SQLite binds a null pointer as NULL; an empty view may carry one.
  const char* data = text.data() != nullptr ? text.data() : "";
  if (sqlite3_bind_text64(stmt_, index, data, text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK) {
    return storage_failed();
  }
  return {};
}

Result<void> Statement::bind_double(int index, double value) {
  if (sqlite3_bind_double(stmt_, index, value) != SQLITE_OK) return storage_failed();
  return {};
}

Result<void> Statement::bind_blob(int index, std::span<const std::uint8_t> bytes) {
  // As with text, a null pointer would bind NULL: an empty blob is a zero-length blob.
  int rc = bytes.empty() ? sqlite3_bind_zeroblob(stmt_, index, 0)
                         : sqlite3_bind_blob64(stmt_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
  if (rc != SQLITE_OK) return storage_failed();
  return {};
}

Result<void> Statement::bind_null(int index) {
  if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) return storage_failed();
  return {};
}

Result<void> Statement::bind_optional(int index, const std::optional<std::string>& text) {
  return text ? bind(index, std::string_view(*text)) : bind_null(index);
}

bool Statement::failed_on_constraint() const { return last_code_ == SQLITE_CONSTRAINT; }

Result<bool> Statement::step() {
  int rc = sqlite3_step(stmt_);
  last_code_ = rc & 0xFF;
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return storage_failed();
}

Result<void> Statement::run() {
  while (true) {
    auto row = step();
    if (!row) return std::unexpected(row.error());
    if (!*row) return {};
  }
}

void Statement::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

int Statement::parameter_index(std::string_view name) const {
  return sqlite3_bind_parameter_index(stmt_, std::string(name).c_str());
}

int Statement::column_count() const { return sqlite3_column_count(stmt_); }

std::string Statement::column_name(int column) const {
  const char* name = sqlite3_column_name(stmt_, column);
  return name != nullptr ? std::string(name) : std::string();
}

bool Statement::is_null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
std::int64_t Statement::column_int64(int column) const { return sqlite3_column_int64(stmt_, column); }
double Statement::column_double(int column) const { return sqlite3_column_double(stmt_, column); }
int Statement::column_type(int column) const { return sqlite3_column_type(stmt_, column); }

std::string Statement::column_text(int column) const {
  const auto* text = sqlite3_column_text(stmt_, column);
  if (text == nullptr) return {};
  return std::string(reinterpret_cast<const char*>(text),
                     static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::optional<std::string> Statement::column_optional_text(int column) const {
  if (is_null(column)) return std::nullopt;
  return column_text(column);
}

std::vector<std::uint8_t> Statement::column_blob(int column) const {
  const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
  auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column));
  if (data == nullptr) return {};
  return std::vector<std::uint8_t>(data, data + size);
}

CachedStatement::CachedStatement(CachedStatement&& o) noexcept : owned_(std::move(o.owned_)), in_use_(o.in_use_) {
  stmt_ = o.stmt_ == &o.owned_ ? &owned_ : o.stmt_;
  o.stmt_ = nullptr;
  o.in_use_ = nullptr;
}

CachedStatement::~CachedStatement() {
  if (stmt_ != nullptr && stmt_->handle() != nullptr) stmt_->reset();
  if (in_use_ != nullptr) *in_use_ = false;
}

Result<Connection> Connection::open(const std::filesystem::path& path, OpenOptions options) {
  const std::string& text = path.native();
  if (text.find('\0') != std::string::npos) return storage_failed();
  int flags = SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
  if (options.read_only) {
    flags |= SQLITE_OPEN_READONLY;
  } else {
    flags |= SQLITE_OPEN_READWRITE;
    if (options.create) flags |= SQLITE_OPEN_CREATE;
  }
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(text.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    if (db != nullptr) sqlite3_close_v2(db);
    return storage_failed();
  }
  sqlite3_extended_result_codes(db, 1);
  // SQLCipher logs decryption failures (a wrong key) to stderr once its codec
  // is first used; they are reported as errors through our results instead.
  // Activating the codec on a scratch database first lets the quiet level stick.
  static std::once_flag quiet;
  std::call_once(quiet, [] {
    sqlite3* scratch = nullptr;
    if (sqlite3_open_v2(":memory:", &scratch, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr) == SQLITE_OK) {
      // A raw (all-zero) key: no key derivation runs for this scratch database.
      sqlite3_exec(scratch,
                   "PRAGMA key = \"x'0000000000000000000000000000000000000000000000000000000000000000'\";"
                   "SELECT count(*) FROM sqlite_schema; PRAGMA cipher_log_level = NONE;",
                   nullptr, nullptr, nullptr);
    }
    sqlite3_close_v2(scratch);
  });
  if (sqlite3_busy_timeout(db, kBusyTimeoutMs) != SQLITE_OK || !register_median_function(db)) {
    sqlite3_close_v2(db);
    return storage_failed();
  }
  return Connection(db);
}

Connection::Connection(Connection&& o) noexcept : db_(o.db_), cache_(std::move(o.cache_)) { o.db_ = nullptr; }

Connection& Connection::operator=(Connection&& o) noexcept {
  if (this != &o) {
    close();
    db_ = o.db_;
    cache_ = std::move(o.cache_);
    o.db_ = nullptr;
  }
  return *this;
}

Connection::~Connection() { close(); }

void Connection::close() {
  cache_.clear();
  if (db_ != nullptr) {
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
}

Result<void> Connection::exec(std::string_view sql) {
  // SQLite would stop at a zero byte and skip the statements after it unseen.
  if (sql.find('\0') != std::string_view::npos) return storage_failed();
  std::string text(sql);
  int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return storage_failed();
  return {};
}

Result<Statement> Connection::prepare(std::string_view sql) {
  // A longer text would reach SQLite as a negative length, read as "up to the first zero byte".
  if (sql.size() > static_cast<std::size_t>(INT_MAX)) return storage_failed();
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK || stmt == nullptr) {
    if (stmt != nullptr) sqlite3_finalize(stmt);
    return storage_failed();
  }
  return Statement(stmt);
}

Result<CachedStatement> Connection::cached(std::string_view sql) {
  for (auto it = cache_.begin(); it != cache_.end(); ++it) {
    if (it->sql == sql) {
      if (it->in_use) break;  // a nested use of the same text gets its own statement
      cache_.splice(cache_.begin(), cache_, it);
      cache_.front().in_use = true;
      return CachedStatement(&cache_.front().statement, &cache_.front().in_use);
    }
  }
  auto stmt = prepare(sql);
  if (!stmt) return std::unexpected(stmt.error());
  bool all_busy = true;
  for (const auto& e : cache_) all_busy = all_busy && e.in_use;
  if (cache_.size() >= kStatementCacheSize) {
    if (all_busy) return CachedStatement(std::move(*stmt));
    for (auto it = cache_.rbegin(); it != cache_.rend(); ++it) {
      if (!it->in_use) {
        cache_.erase(std::next(it).base());
        break;
      }
    }
  }
  cache_.push_front(CacheEntry{std::string(sql), std::move(*stmt), true});
  return CachedStatement(&cache_.front().statement, &cache_.front().in_use);
}

Result<std::int64_t> Connection::query_int64(std::string_view sql) {
  auto stmt = prepare(sql);
  if (!stmt) return std::unexpected(stmt.error());
  auto row = stmt->step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return storage_failed();
  return stmt->column_int64(0);
}

Result<std::optional<std::string>> Connection::query_optional_text(std::string_view sql) {
  auto stmt = prepare(sql);
  if (!stmt) return std::unexpected(stmt.error());
  auto row = stmt->step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::optional<std::string>{};
  return stmt->column_optional_text(0);
}

bool Connection::in_transaction() const { return db_ != nullptr && sqlite3_get_autocommit(db_) == 0; }

std::int64_t Connection::total_changes() const { return sqlite3_total_changes64(db_); }
std::int64_t Connection::changes() const { return sqlite3_changes64(db_); }
std::int64_t Connection::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }

std::string Connection::last_error_message() const {
  return db_ == nullptr ? std::string() : std::string(sqlite3_errmsg(db_));
}

std::optional<std::string> Connection::last_constraint_violation() const {
  if (db_ == nullptr || (sqlite3_errcode(db_) & 0xFF) != SQLITE_CONSTRAINT) return std::nullopt;
  return std::string(sqlite3_errmsg(db_));
}

Result<WriteTransaction> WriteTransaction::begin(Connection& connection) {
  if (connection.in_transaction()) return WriteTransaction(&connection, false);
  auto begun = connection.exec("BEGIN IMMEDIATE");
  if (!begun) return std::unexpected(begun.error());
  return WriteTransaction(&connection, true);
}

WriteTransaction::WriteTransaction(WriteTransaction&& o) noexcept
    : connection_(o.connection_), owns_(o.owns_), done_(o.done_), rolled_back_(o.rolled_back_) {
  o.done_ = true;
}

WriteTransaction::~WriteTransaction() { rollback(); }

Result<void> WriteTransaction::commit() {
  if (rolled_back_) return storage_failed();
  if (done_) return {};
  done_ = true;
  if (!owns_) return {};
  auto committed = connection_->exec("COMMIT");
  if (!committed) {
    rolled_back_ = true;
    if (connection_->in_transaction()) (void)connection_->exec("ROLLBACK");
    return committed;
  }
  return {};
}

void WriteTransaction::rollback() {
  if (done_) return;
  done_ = true;
  rolled_back_ = true;
  if (owns_ && connection_->in_transaction()) (void)connection_->exec("ROLLBACK");
}

}  // namespace korvell::storage
