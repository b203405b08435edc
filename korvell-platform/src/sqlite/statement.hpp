// A prepared statement: bind parameters (1-based, as SQLite numbers them),
// step through rows, read columns (0-based). Text and blob views stay valid
// until the next step, reset or read of the same column as another type.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string_view>

#include "encoding/bytes.hpp"
#include "sqlite/sqlite_error.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace korvell::platform::sqlite {

enum class ColumnType { integer, real, text, blob, null };

class Statement {
 public:
  Statement(Statement&&) noexcept = default;
  Statement& operator=(Statement&&) noexcept = default;
  ~Statement() = default;

  std::expected<void, SqliteError> bind_null(int index);
  std::expected<void, SqliteError> bind_int64(int index, std::int64_t value);
  std::expected<void, SqliteError> bind_double(int index, double value);
  std::expected<void, SqliteError> bind_text(int index, std::string_view value);  // copied
  std::expected<void, SqliteError> bind_blob(int index, ByteView value);          // copied
  // Index of a named parameter (":name", "@name", "$name"), 0 when absent.
  int parameter_index(std::string_view name) const;

  // True when a row is ready to read, false when the statement is done.
  std::expected<bool, SqliteError> step();
  // Steps to completion, for statements that return no rows of interest.
  std::expected<void, SqliteError> run();
  // Ready to run again; bindings are kept unless cleared.
  void reset();
  void clear_bindings();

  int column_count() const;
  std::string_view column_name(int index) const;
  ColumnType column_type(int index) const;
  bool column_is_null(int index) const { return column_type(index) == ColumnType::null; }
  std::int64_t column_int64(int index) const;
  double column_double(int index) const;
  std::string_view column_text(int index) const;
  ByteView column_blob(int index) const;

  sqlite3_stmt* handle() const { return stmt_.get(); }

 private:
  friend class Database;
  struct Finalize { void operator()(sqlite3_stmt* stmt) const; };
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  std::expected<void, SqliteError> check_bind(int rc);

  sqlite3* db_ = nullptr;
  std::unique_ptr<sqlite3_stmt, Finalize> stmt_;
};

}  // namespace korvell::platform::sqlite
