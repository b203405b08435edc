#include "storage/search/search_cells.hpp"

#include <bitset>
#include <variant>

#include "storage/sqlite/connection.hpp"
#include "storage/workspace_store.hpp"

namespace korvell::storage::search {
namespace {

constexpr std::string_view kCellId = "d.rowid * 1024 + s.slot";
constexpr std::string_view kRawValue = "d.fields ->> s.path";

constexpr std::string_view kCellsJoin =
    "json_each(?1) AS j CROSS JOIN local_record_data AS d ON d.record_id = j.value ->> 0 "
    "CROSS JOIN json_each(j.value ->> 1) AS k "
    "CROSS JOIN local_search_field_slots AS s ON s.table_id = d.table_id AND s.field_id = k.key WHERE 1";
constexpr std::string_view kRecordsJoin =
    "json_each(?1) AS j CROSS JOIN local_record_data AS d ON d.record_id = j.value "
    "CROSS JOIN json_each(d.fields) AS k "
    "CROSS JOIN local_search_field_slots AS s ON s.table_id = d.table_id AND s.field_id = k.key WHERE 1";
constexpr std::string_view kColumnJoin =
    "local_search_field_slots AS s CROSS JOIN local_record_data AS d ON d.table_id = s.table_id "
    "WHERE s.table_id = ?1 AND s.field_id = ?2";

constexpr std::string_view kAddHead = "INSERT INTO local_search_cells_fts (rowid, v) SELECT id, v";
constexpr std::string_view kRemoveHead =
    "INSERT INTO local_search_cells_fts (local_search_cells_fts, rowid, v) SELECT 'delete', id, v";

constexpr std::string_view kLargeJsonTest = "octet_length(t) > 512 AND substr(t, 1, 1) IN ('{', '[') AND json_valid(t)";

std::string value_expression() {
  const std::string id(kCellId);
  return "(SELECT CASE WHEN EXISTS (SELECT 1 FROM local_search_uncapped AS u WHERE u.id = " + id +
         ") THEN t WHEN EXISTS (SELECT 1 FROM local_search_unskipped AS u WHERE u.id = " + id +
         ") THEN substr(t, 1, 2048) WHEN " + std::string(kLargeJsonTest) +
         " THEN NULL ELSE substr(t, 1, 2048) END FROM (SELECT CAST(" + std::string(kRawValue) + " AS TEXT) AS t))";
}

std::string entries_sql(std::string_view head, std::string_view join) {
  return std::string(head) + " FROM (SELECT " + std::string(kCellId) + " AS id, " + value_expression() +
         " || char(31, 31) AS v FROM " + std::string(join) + " AND " + std::string(kRawValue) +
         " IS NOT NULL) WHERE v IS NOT NULL";
}

// The marks are rare: with none, the scope's cells are not walked at all.
std::string clear_marks_sql(std::string_view table, std::string_view join) {
  return "DELETE FROM " + std::string(table) + " WHERE EXISTS (SELECT 1 FROM " + std::string(table) +
         ") AND id IN (SELECT " + std::string(kCellId) + " FROM " + std::string(join) + ")";
}

// The statements of one scope form, built once.
struct ScopeStatements {
  std::string add;
  std::string remove;
  std::string clear_uncapped;
  std::string clear_unskipped;
  explicit ScopeStatements(std::string_view join)
      : add(entries_sql(kAddHead, join)),
        remove(entries_sql(kRemoveHead, join)),
        clear_uncapped(clear_marks_sql("local_search_uncapped", join)),
        clear_unskipped(clear_marks_sql("local_search_unskipped", join)) {}
};

const ScopeStatements& statements_for(const SearchScope& scope) {
  static const ScopeStatements cells(kCellsJoin);
  static const ScopeStatements records(kRecordsJoin);
  static const ScopeStatements column(kColumnJoin);
  switch (scope.form.index()) {
    case 0:
      return cells;
    case 1:
      return records;
    default:
      return column;
  }
}

Result<void> run_scoped(Connection& c, const std::string& sql, const SearchScope& scope) {
  auto stmt = c.cached(sql);
  if (!stmt) return std::unexpected(stmt.error());
  if (auto ok = bind_scope(**stmt, scope); !ok) return ok;
  return (*stmt)->run();
}

}  // namespace

Result<void> bind_scope(Statement& stmt, const SearchScope& scope) {
  if (const auto* cells = std::get_if<SearchScope::Cells>(&scope.form)) {
    return stmt.bind(1, std::string_view(cells->json));
  }
  if (const auto* records = std::get_if<SearchScope::Records>(&scope.form)) {
    return stmt.bind(1, std::string_view(records->json));
  }
  const auto& column = std::get<SearchScope::Column>(scope.form);
  if (auto ok = stmt.bind(1, std::string_view(column.table_id)); !ok) return ok;
  return stmt.bind(2, std::string_view(column.field_id));
}

Result<void> sync_search_cells(WorkspaceStore& store, const SearchScope& scope, SyncMode mode) {
  Connection& c = store.connection();
  const ScopeStatements& sql = statements_for(scope);
  if (mode == SyncMode::Add) return run_scoped(c, sql.add, scope);
  if (auto ok = run_scoped(c, sql.remove, scope); !ok) return ok;
  if (auto ok = run_scoped(c, sql.clear_uncapped, scope); !ok) return ok;
  return run_scoped(c, sql.clear_unskipped, scope);
}

Result<void> assign_search_slots(WorkspaceStore& store,
                                 const std::vector<std::pair<std::string, std::string>>& fields) {
  Connection& c = store.connection();
  for (const auto& [table_id, field_id] : fields) {
    std::bitset<kSlotsPerRecord> used;
    {
      auto stmt = c.cached("SELECT slot FROM local_search_field_slots WHERE table_id = ?1");
      if (!stmt) return std::unexpected(stmt.error());
      if (auto ok = (*stmt)->bind(1, std::string_view(table_id)); !ok) return ok;
      while (true) {
        auto row = (*stmt)->step();
        if (!row) return std::unexpected(row.error());
        if (!*row) break;
        const std::int64_t slot = (*stmt)->column_int64(0);
        if (slot >= 0 && slot < kSlotsPerRecord) used.set(static_cast<std::size_t>(slot));
      }
    }
    std::size_t slot = 0;
    while (slot < used.size() && used.test(slot)) ++slot;
    if (slot == used.size()) return invalid_value("search slots");
    auto insert = c.cached("INSERT INTO local_search_field_slots (table_id, field_id, slot) VALUES (?1, ?2, ?3)");
    if (!insert) return std::unexpected(insert.error());
    if (auto ok = (*insert)->bind(1, std::string_view(table_id)); !ok) return ok;
    if (auto ok = (*insert)->bind(2, std::string_view(field_id)); !ok) return ok;
    if (auto ok = (*insert)->bind(3, static_cast<std::int64_t>(slot)); !ok) return ok;
    if (auto ok = (*insert)->run(); !ok) return ok;
  }
  return {};
}

Result<void> ensure_search_slot(WorkspaceStore& store, std::string_view table_id, std::string_view field_id) {
  auto stmt = store.connection().cached("SELECT field_id FROM local_search_field_slots WHERE table_id = ?1");
  if (!stmt) return std::unexpected(stmt.error());
  if (auto ok = (*stmt)->bind(1, table_id); !ok) return ok;
  while (true) {
    auto row = (*stmt)->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) break;
    if ((*stmt)->column_text(0) == field_id) return {};
  }
  return assign_search_slots(store, {{std::string(table_id), std::string(field_id)}});
}

}  // namespace korvell::storage::search
