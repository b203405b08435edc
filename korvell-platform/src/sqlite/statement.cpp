#include "sqlite/statement.hpp"

#include <sqlite3.h>

#include <string>

namespace korvell::platform::sqlite {

void Statement::Finalize::operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }

std::expected<void, SqliteError> Statement::check_bind(int rc) {
  if (rc != SQLITE_OK) return std::unexpected(error_from(db_, rc));
  return {};
}

std::expected<void, SqliteError> Statement::bind_null(int index) {
  return check_bind(sqlite3_bind_null(stmt_.get(), index));
}

std::expected<void, SqliteError> Statement::bind_int64(int index, std::int64_t value) {
  return check_bind(sqlite3_bind_int64(stmt_.get(), index, value));
}

std::expected<void, SqliteError> Statement::bind_double(int index, double value) {
  return check_bind(sqlite3_bind_double(stmt_.get(), index, value));
}

std::expected<void, SqliteError> Statement::bind_text(int index, std::string_view value) {
  // A non-null pointer even for "" so the value binds as empty text, not NULL.
  const char* data = value.data() != nullptr ? value.data() : "";
  return check_bind(sqlite3_bind_text64(stmt_.get(), index, data, value.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

std::expected<void, SqliteError> Statement::bind_blob(int index, ByteView value) {
  // sqlite3_bind_blob64 with a null pointer binds NULL; an empty blob is a
  // zero-length blob.
  if (value.empty()) return check_bind(sqlite3_bind_zeroblob(stmt_.get(), index, 0));
  return check_bind(sqlite3_bind_blob64(stmt_.get(), index, value.data(), value.size(), SQLITE_TRANSIENT));
}

int Statement::parameter_index(std::string_view name) const {
  return sqlite3_bind_parameter_index(stmt_.get(), std::string(name).c_str());
}

std::expected<bool, SqliteError> Statement::step() {
  int rc = sqlite3_step(stmt_.get());
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // Reset so the statement is usable again; the error stays with us.
  SqliteError error = error_from(db_, rc);
  sqlite3_reset(stmt_.get());
  return std::unexpected(std::move(error));
}

std::expected<void, SqliteError> Statement::run() {
  while (true) {
    auto row = step();
    if (!row) return std::unexpected(row.error());
    if (!*row) return {};
  }
}

void Statement::reset() { sqlite3_reset(stmt_.get()); }
void Statement::clear_bindings() { sqlite3_clear_bindings(stmt_.get()); }

int Statement::column_count() const { return sqlite3_column_count(stmt_.get()); }

std::string_view Statement::column_name(int index) const {
  const char* name = sqlite3_column_name(stmt_.get(), index);
  return name != nullptr ? std::string_view(name) : std::string_view();
}

ColumnType Statement::column_type(int index) const {
  switch (sqlite3_column_type(stmt_.get(), index)) {
    case SQLITE_INTEGER: return ColumnType::integer;
    case SQLITE_FLOAT: return ColumnType::real;
    case SQLITE_TEXT: return ColumnType::text;
    case SQLITE_BLOB: return ColumnType::blob;
    default: return ColumnType::null;
  }
}

std::int64_t Statement::column_int64(int index) const { return sqlite3_column_int64(stmt_.get(), index); }
double Statement::column_double(int index) const { return sqlite3_column_double(stmt_.get(), index); }

std::string_view Statement::column_text(int index) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_.get(), index));
  if (text == nullptr) return {};
  return {text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_.get(), index))};
}

ByteView Statement::column_blob(int index) const {
  const auto* blob = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_.get(), index));
  if (blob == nullptr) return {};
  return {blob, static_cast<std::size_t>(sqlite3_column_bytes(stmt_.get(), index))};
}

}  // namespace korvell::platform::sqlite
