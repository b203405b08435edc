// A transaction that rolls back unless committed: begin, do the work, commit;
// any early return leaves the database as it was.
#pragma once

#include <expected>

#include "sqlite/database.hpp"

namespace korvell::platform::sqlite {

enum class TransactionMode {
  deferred,   // locks on first read/write
  immediate,  // takes the write lock at once ("BEGIN IMMEDIATE")
  exclusive,
};

class Transaction {
 public:
  // REQUIRES: no transaction is open on `db` (SQLite refuses nested BEGIN),
  // and `db` stays in place (is neither moved nor destroyed) until this ends.
  static std::expected<Transaction, SqliteError> begin(Database& db,
                                                       TransactionMode mode = TransactionMode::deferred);

  Transaction(Transaction&& other) noexcept;
  Transaction& operator=(Transaction&&) = delete;
  Transaction(const Transaction&) = delete;
  ~Transaction();

  std::expected<void, SqliteError> commit();
  std::expected<void, SqliteError> rollback();

 private:
  explicit Transaction(Database& db) : db_(&db) {}
  Database* db_;  // null once committed or rolled back
};

}  // namespace korvell::platform::sqlite
