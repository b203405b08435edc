// Small steps over the store's connection that the table writers share:
// binding a row of parameters in order, the row count of the last change,
// one-value queries and the first column of every row.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "storage/database/sqlite/connection.hpp"

namespace korvell::storage {

// Rows changed by the connection's most recent INSERT, UPDATE or DELETE.
std::int64_t changed_rows(Connection& connection);

// The first column of every remaining row, as text.
Result<std::vector<std::string>> first_column_texts(Statement& stmt);

namespace sql_detail {
inline Result<void> bind_one(Statement& s, int i, std::int64_t v) { return s.bind(i, v); }
inline Result<void> bind_one(Statement& s, int i, int v) { return s.bind(i, static_cast<std::int64_t>(v)); }
inline Result<void> bind_one(Statement& s, int i, std::string_view v) { return s.bind(i, v); }
inline Result<void> bind_one(Statement& s, int i, const std::string& v) { return s.bind(i, std::string_view(v)); }
inline Result<void> bind_one(Statement& s, int i, const char* v) { return s.bind(i, std::string_view(v)); }
inline Result<void> bind_one(Statement& s, int i, const std::optional<std::string>& v) { return s.bind_optional(i, v); }
}  // namespace sql_detail

// Binds ?1, ?2, ... in order.
template <typename... Args>
Result<void> bind_all(Statement& s, const Args&... args) {
  int index = 0;
  Result<void> result;
  ((result = result ? sql_detail::bind_one(s, ++index, args) : result), ...);
  return result;
}

// Runs a cached statement with its parameters to completion.
template <typename... Args>
Result<void> run_sql(Connection& c, std::string_view sql, const Args&... args) {
  auto stmt = c.cached(sql);
  if (!stmt) return std::unexpected(stmt.error());
  if (auto ok = bind_all(**stmt, args...); !ok) return ok;
  return (*stmt)->run();
}

// The first column of the first row as an integer; none without a row.
template <typename... Args>
Result<std::optional<std::int64_t>> query_optional_int(Connection& c, std::string_view sql, const Args&... args) {
  auto stmt = c.cached(sql);
  if (!stmt) return std::unexpected(stmt.error());
  if (auto ok = bind_all(**stmt, args...); !ok) return std::unexpected(ok.error());
  auto row = (*stmt)->step();
  if (!row) return std::unexpected(row.error());
  if (!*row || (*stmt)->is_null(0)) return std::optional<std::int64_t>();
  return std::optional<std::int64_t>((*stmt)->column_int64(0));
}

// As above, StorageFailed without a row.
template <typename... Args>
Result<std::int64_t> query_int(Connection& c, std::string_view sql, const Args&... args) {
  auto v = query_optional_int(c, sql, args...);
  if (!v) return std::unexpected(v.error());
  if (!*v) return storage_failed();
  return **v;
}

template <typename... Args>
Result<std::optional<std::string>> query_optional_string(Connection& c, std::string_view sql, const Args&... args) {
  auto stmt = c.cached(sql);
  if (!stmt) return std::unexpected(stmt.error());
  if (auto ok = bind_all(**stmt, args...); !ok) return std::unexpected(ok.error());
  auto row = (*stmt)->step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::optional<std::string>();
  return (*stmt)->column_optional_text(0);
}

}  // namespace korvell::storage
