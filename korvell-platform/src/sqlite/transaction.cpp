#include "sqlite/transaction.hpp"

#include <sqlite3.h>

#include <utility>

namespace korvell::platform::sqlite {
namespace {

const char* begin_sql(TransactionMode mode) {
  switch (mode) {
    case TransactionMode::immediate: return "BEGIN IMMEDIATE";
    case TransactionMode::exclusive: return "BEGIN EXCLUSIVE";
    case TransactionMode::deferred: break;
  }
  return "BEGIN";
}

}  // namespace

std::expected<Transaction, SqliteError> Transaction::begin(Database& db, TransactionMode mode) {
  if (auto ok = db.execute(begin_sql(mode)); !ok) return std::unexpected(ok.error());
  return Transaction(db);
}

Transaction::Transaction(Transaction&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Transaction::~Transaction() {
  if (db_ != nullptr) (void)rollback();
}

std::expected<void, SqliteError> Transaction::commit() {
  if (db_ == nullptr) {
    return std::unexpected(SqliteError{SQLITE_MISUSE, SQLITE_MISUSE, "the transaction has already ended"});
  }
  auto ok = db_->execute("COMMIT");
  // A failed COMMIT (e.g. SQLITE_BUSY) leaves the transaction open: keep it
  // so the destructor still rolls back.
  if (ok) db_ = nullptr;
  return ok;
}

std::expected<void, SqliteError> Transaction::rollback() {
  if (db_ == nullptr) return {};
  Database* db = std::exchange(db_, nullptr);
  // SQLite may already have rolled back on its own (e.g. after SQLITE_FULL).
  if (!db->in_transaction()) return {};
  return db->execute("ROLLBACK");
}

}  // namespace korvell::platform::sqlite
