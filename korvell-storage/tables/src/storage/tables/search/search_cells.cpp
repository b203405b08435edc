#include "storage/tables/search/search_cells.hpp"

#include <bitset>
#include <string>
#include <variant>

#include "storage/database/sqlite/connection.hpp"
#include "storage/database/workspace_store.hpp"

namespace korvell::storage::search {
namespace {

// Where each form finds its cells (d: the record's data row, s: the field's
// slot) and the cell's raw text. The cell and column forms come in arbitrary
// record order and are sorted by cell id: the index flushes its pending
// entries whenever an id is not above the one before, so unsorted ids cost
// one flush per record. The records form keeps the list's order, which is
// rowid order for freshly appended records, and walks each record's slots in
// slot order (the slot index); sorting every cell of a large import would
// cost more than it saves. Its keyed variant walks the stored fields instead,
// for records whose fields are stored in slot order.
struct ScopeSource {
  std::string_view from;
  std::string_view raw_text;
  bool sort_by_id;
};
constexpr std::string_view kPathText = "CAST(d.fields ->> s.path AS TEXT)";
constexpr ScopeSource kCellsSource{
    "json_each(?1) AS j CROSS JOIN local_record_data AS d ON d.record_id = j.value ->> 0 "
    "CROSS JOIN json_each(j.value ->> 1) AS k "
    "CROSS JOIN local_search_field_slots AS s ON s.table_id = d.table_id AND s.field_id = k.key",
    kPathText, true};
constexpr ScopeSource kRecordsSource{
    "json_each(?1) AS j CROSS JOIN local_record_data AS d ON d.record_id = j.value "
    "CROSS JOIN local_search_field_slots AS s INDEXED BY sqlite_autoindex_local_search_field_slots_2 "
    "ON s.table_id = d.table_id",
    kPathText, false};
constexpr ScopeSource kKeyedRecordsSource{
    "json_each(?1) AS j CROSS JOIN local_record_data AS d ON d.record_id = j.value "
    "CROSS JOIN json_each(d.fields) AS k "
    "CROSS JOIN local_search_field_slots AS s ON s.table_id = d.table_id AND s.field_id = k.key",
    "CAST(k.value AS TEXT)", false};
constexpr ScopeSource kColumnSource{
    "local_search_field_slots AS s CROSS JOIN local_record_data AS d ON d.table_id = s.table_id "
    "WHERE s.table_id = ?1 AND s.field_id = ?2",
    kPathText, true};

constexpr std::string_view kAddHead = "INSERT INTO local_search_cells_fts (rowid, v) SELECT c.id, ";
constexpr std::string_view kRemoveHead =
    "INSERT INTO local_search_cells_fts (local_search_cells_fts, rowid, v) SELECT 'delete', c.id, ";

// The indexed-text rule over t, the cell's raw text. With no older-rule
// marks in the database the mark lookups are left out.
constexpr std::string_view kUncapped = "EXISTS (SELECT 1 FROM local_search_uncapped AS u WHERE u.id = c.id)";
constexpr std::string_view kUnskipped = "EXISTS (SELECT 1 FROM local_search_unskipped AS u WHERE u.id = c.id)";

// The cells' ids and raw texts. LIMIT keeps the query from being merged into
// the outer one, so that each raw text is read from the record once.
std::string raw_cells_sql(const ScopeSource& source) {
  return "(SELECT " + cell_id_sql("d.rowid", "s.slot") + " AS id, " + std::string(source.raw_text) + " AS t FROM " +
         std::string(source.from) + " LIMIT -1) AS c";
}

std::string entries_sql(std::string_view head, const ScopeSource& source, bool with_marks) {
  const std::string capped = "substr(c.t, 1, " + std::to_string(kIndexedTextChars) + ")";
  const std::string large_json = "(octet_length(c.t) > " + std::to_string(kLargeJsonBytes) +
                                 " AND substr(c.t, 1, 1) IN ('{', '[') AND json_valid(c.t))";
  const std::string text =
      with_marks ? "CASE WHEN " + std::string(kUncapped) + " THEN c.t ELSE " + capped + " END" : capped;
  const std::string skipped =
      with_marks ? "NOT " + std::string(kUncapped) + " AND NOT " + std::string(kUnskipped) + " AND " + large_json
                 : large_json;
  // Sorted after the filter: cells without a value are never sorted.
  return std::string(head) + text + " || char(31, 31) FROM " + raw_cells_sql(source) +
         " WHERE c.t IS NOT NULL AND NOT (" + skipped + ")" + (source.sort_by_id ? " ORDER BY c.id" : "");
}

std::string clear_marks_sql(std::string_view table, const ScopeSource& source) {
  return "DELETE FROM " + std::string(table) + " WHERE id IN (SELECT " + cell_id_sql("d.rowid", "s.slot") + " FROM " +
         std::string(source.from) + ")";
}

// The statements of one scope form, built once.
struct ScopeStatements {
  std::string add;
  std::string remove;
  std::string add_with_marks;
  std::string remove_with_marks;
  std::string clear_uncapped;
  std::string clear_unskipped;
  explicit ScopeStatements(const ScopeSource& source)
      : add(entries_sql(kAddHead, source, false)),
        remove(entries_sql(kRemoveHead, source, false)),
        add_with_marks(entries_sql(kAddHead, source, true)),
        remove_with_marks(entries_sql(kRemoveHead, source, true)),
        clear_uncapped(clear_marks_sql("local_search_uncapped", source)),
        clear_unskipped(clear_marks_sql("local_search_unskipped", source)) {}
};

const ScopeStatements& statements_for(const SearchScope& scope, StoredFieldOrder order) {
  static const ScopeStatements cells(kCellsSource);
  static const ScopeStatements records(kRecordsSource);
  static const ScopeStatements keyed_records(kKeyedRecordsSource);
  static const ScopeStatements column(kColumnSource);
  switch (scope.form.index()) {
    case 0:
      return cells;
    case 1:
      return order == StoredFieldOrder::SlotOrder ? keyed_records : records;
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

// Entries written under older rules are rare; without any, the rule needs no
// per-cell lookups and nothing has to be cleared.
Result<bool> has_older_rule_marks(Connection& c) {
  auto stmt =
      c.cached("SELECT EXISTS (SELECT 1 FROM local_search_uncapped) OR EXISTS (SELECT 1 FROM local_search_unskipped)");
  if (!stmt) return std::unexpected(stmt.error());
  auto row = (*stmt)->step();
  if (!row) return std::unexpected(row.error());
  return *row && (*stmt)->column_int64(0) != 0;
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

Result<void> sync_search_cells(WorkspaceStore& store, const SearchScope& scope, SyncMode mode, StoredFieldOrder order) {
  Connection& c = store.connection();
  const ScopeStatements& sql = statements_for(scope, order);
  auto marks = has_older_rule_marks(c);
  if (!marks) return std::unexpected(marks.error());
  if (mode == SyncMode::Add) return run_scoped(c, *marks ? sql.add_with_marks : sql.add, scope);
  if (!*marks) return run_scoped(c, sql.remove, scope);
  if (auto ok = run_scoped(c, sql.remove_with_marks, scope); !ok) return ok;
  if (auto ok = run_scoped(c, sql.clear_uncapped, scope); !ok) return ok;
  return run_scoped(c, sql.clear_unskipped, scope);
}

Result<bool> slots_follow_field_ids(WorkspaceStore& store, std::string_view table_id) {
  auto stmt = store.connection().cached(
      "SELECT NOT EXISTS (SELECT 1 FROM (SELECT slot, lag(slot) OVER (ORDER BY field_id) AS before "
      "FROM local_search_field_slots WHERE table_id = ?1) WHERE before > slot)");
  if (!stmt) return std::unexpected(stmt.error());
  if (auto ok = (*stmt)->bind(1, table_id); !ok) return std::unexpected(ok.error());
  auto row = (*stmt)->step();
  if (!row) return std::unexpected(row.error());
  return *row && (*stmt)->column_int64(0) != 0;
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
