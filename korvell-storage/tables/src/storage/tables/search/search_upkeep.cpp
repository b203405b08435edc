#include "storage/tables/search/search_upkeep.hpp"

#include <set>
#include <variant>

#include "query/filter/field_value_sql.hpp"
#include "storage/database/clock.hpp"
#include "storage/database/sqlite/connection.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/tables/search/search_cells.hpp"

namespace korvell::storage::search {
namespace {

constexpr std::string_view kTakeOwner = "INSERT INTO local_search_write_owner (id) VALUES (1)";
constexpr std::string_view kReleaseOwner = "DELETE FROM local_search_write_owner";

constexpr std::string_view kUnslottedCellFields =
    "SELECT DISTINCT d.table_id, k.key\n"
    "FROM json_each(?1) AS j\n"
    "CROSS JOIN local_record_data AS d ON d.record_id = j.value ->> 0\n"
    "CROSS JOIN json_each(j.value ->> 1) AS k\n"
    "WHERE NOT EXISTS (SELECT 1 FROM local_search_field_slots AS s\n"
    "WHERE s.table_id = d.table_id AND s.field_id = k.key)";
constexpr std::string_view kUnslottedRecordFields =
    "SELECT DISTINCT d.table_id, k.key\n"
    "FROM json_each(?1) AS j\n"
    "CROSS JOIN local_record_data AS d ON d.record_id = j.value\n"
    "CROSS JOIN json_each(d.fields) AS k\n"
    "WHERE k.type <> 'null'\n"
    "AND NOT EXISTS (SELECT 1 FROM local_search_field_slots AS s\n"
    "WHERE s.table_id = d.table_id AND s.field_id = k.key)";

constexpr std::string_view kSetCell =
    "UPDATE local_record_data\n"
    "SET fields = jsonb_set(fields, ?1, json(?2)), updated_at_utc_ms = ?3\n"
    "WHERE record_id = ?4 AND fields -> ?1 IS NOT json(?2)";
constexpr std::string_view kRecordExists = "SELECT EXISTS (SELECT 1 FROM local_record_data WHERE record_id = ?1)";
constexpr std::string_view kRemoveCell =
    "UPDATE local_record_data\n"
    "SET fields = jsonb_remove(fields, ?1), updated_at_utc_ms = ?2\n"
    "WHERE record_id = ?3";
constexpr std::string_view kReplaceFields =
    "UPDATE local_record_data SET fields = jsonb(?2), updated_at_utc_ms = ?3\n"
    "WHERE record_id = ?1";

Result<void> run_plain(Connection& c, std::string_view sql) {
  auto stmt = c.cached(sql);
  if (!stmt) return std::unexpected(stmt.error());
  return (*stmt)->run();
}

Result<void> assign_unslotted(WorkspaceStore& store, std::string_view sql, const std::string& scope_json) {
  std::vector<std::pair<std::string, std::string>> fields;
  {
    auto stmt = store.connection().cached(sql);
    if (!stmt) return std::unexpected(stmt.error());
    if (auto ok = (*stmt)->bind(1, std::string_view(scope_json)); !ok) return ok;
    while (true) {
      auto row = (*stmt)->step();
      if (!row) return std::unexpected(row.error());
      if (!*row) break;
      fields.emplace_back((*stmt)->column_text(0), (*stmt)->column_text(1));
    }
  }
  if (fields.empty()) return {};
  return assign_search_slots(store, fields);
}

// The listed fields that have no slot yet, in the listed order.
Result<void> assign_unslotted_listed(WorkspaceStore& store, const FilledFields& filled) {
  FilledFields missing;
  for (const auto& [table_id, field_id] : filled) {
    auto stmt = store.connection().cached(
        "SELECT EXISTS (SELECT 1 FROM local_search_field_slots WHERE table_id = ?1 AND field_id = ?2)");
    if (!stmt) return std::unexpected(stmt.error());
    if (auto ok = (*stmt)->bind(1, std::string_view(table_id)); !ok) return ok;
    if (auto ok = (*stmt)->bind(2, std::string_view(field_id)); !ok) return ok;
    auto row = (*stmt)->step();
    if (!row) return std::unexpected(row.error());
    if (!*row || (*stmt)->column_int64(0) == 0) missing.emplace_back(table_id, field_id);
  }
  if (missing.empty()) return {};
  return assign_search_slots(store, missing);
}

// Records written with their filled fields listed hold them in ascending
// field id order; when their tables' slots ascend the same way, the entries
// can be read from the stored fields in order.
Result<StoredFieldOrder> records_field_order(WorkspaceStore& store, const SearchScope& scope,
                                             const FilledFields* filled) {
  if (filled == nullptr || !std::holds_alternative<SearchScope::Records>(scope.form)) return StoredFieldOrder::Any;
  std::set<std::string_view> tables;
  for (const auto& entry : *filled) tables.insert(entry.first);
  for (std::string_view table_id : tables) {
    auto ordered = slots_follow_field_ids(store, table_id);
    if (!ordered) return std::unexpected(ordered.error());
    if (!*ordered) return StoredFieldOrder::Any;
  }
  return StoredFieldOrder::SlotOrder;
}

Result<std::string> checked_path(std::string_view field_id) {
  auto path = query::field_json_path(field_id);
  if (!path) return std::unexpected(path.error());
  return *path;
}

}  // namespace

namespace detail {

Result<void> begin_scope_write(WorkspaceStore& store, const SearchScope& scope) {
  if (auto ok = sync_search_cells(store, scope, SyncMode::Remove); !ok) return ok;
  return run_plain(store.connection(), kTakeOwner);
}

Result<void> release_write_owner(WorkspaceStore& store) { return run_plain(store.connection(), kReleaseOwner); }

Result<void> finish_scope_write(WorkspaceStore& store, const SearchScope& scope, const FilledFields* filled) {
  Result<void> slotted;
  if (filled != nullptr) {
    slotted = assign_unslotted_listed(store, *filled);
  } else if (const auto* cells = std::get_if<SearchScope::Cells>(&scope.form)) {
    slotted = assign_unslotted(store, kUnslottedCellFields, cells->json);
  } else if (const auto* records = std::get_if<SearchScope::Records>(&scope.form)) {
    slotted = assign_unslotted(store, kUnslottedRecordFields, records->json);
  } else {
    const auto& column = std::get<SearchScope::Column>(scope.form);
    slotted = ensure_search_slot(store, column.table_id, column.field_id);
  }
  if (!slotted) return slotted;
  auto order = records_field_order(store, scope, filled);
  if (!order) return std::unexpected(order.error());
  return sync_search_cells(store, scope, SyncMode::Add, *order);
}

}  // namespace detail

TableFieldSet table_field_set(std::string_view table_id, const std::vector<model::FieldDef>& fields) {
  TableFieldSet set{std::string(table_id), {}};
  for (const auto& f : fields) set.field_ids.insert(f.id);
  return set;
}

Result<void> write_cell_values(WorkspaceStore& store, const TableFieldSet& fields, std::string_view table_id,
                               std::string_view record_id, std::string_view field_id, std::string_view value_json,
                               std::int64_t now_utc_ms) {
  if (fields.table_id != table_id) return invalid_value("field table");
  if (!fields.field_ids.contains(field_id)) return invalid_value("field");
  auto path = checked_path(field_id);
  if (!path) return std::unexpected(path.error());
  Connection& c = store.connection();
  auto changed = write_with_search_upkeep(store, one_cell_scope(record_id, field_id), [&]() -> Result<std::int64_t> {
    auto stmt = c.cached(kSetCell);
    if (!stmt) return std::unexpected(stmt.error());
    Statement& s = **stmt;
    if (auto ok = s.bind(1, std::string_view(*path)); !ok) return std::unexpected(ok.error());
    if (auto ok = s.bind(2, value_json); !ok) return std::unexpected(ok.error());
    if (auto ok = s.bind(3, now_utc_ms); !ok) return std::unexpected(ok.error());
    if (auto ok = s.bind(4, record_id); !ok) return std::unexpected(ok.error());
    if (auto ok = s.run(); !ok) return std::unexpected(ok.error());
    return c.changes();
  });
  if (!changed) return std::unexpected(changed.error());
  if (*changed == 1) return {};
  if (*changed > 1) return storage_failed();
  auto stmt = c.cached(kRecordExists);
  if (!stmt) return std::unexpected(stmt.error());
  if (auto ok = (*stmt)->bind(1, record_id); !ok) return ok;
  auto row = (*stmt)->step();
  if (!row) return std::unexpected(row.error());
  if (!*row || (*stmt)->column_int64(0) == 0) return storage_failed();
  return {};
}

Result<void> clear_cell_value(WorkspaceStore& store, std::string_view record_id, std::string_view field_id) {
  auto path = checked_path(field_id);
  if (!path) return std::unexpected(path.error());
  auto now = now_utc_ms();
  if (!now) return std::unexpected(now.error());
  Connection& c = store.connection();
  auto changed = write_with_search_upkeep(store, one_cell_scope(record_id, field_id), [&]() -> Result<std::int64_t> {
    auto stmt = c.cached(kRemoveCell);
    if (!stmt) return std::unexpected(stmt.error());
    Statement& s = **stmt;
    if (auto ok = s.bind(1, std::string_view(*path)); !ok) return std::unexpected(ok.error());
    if (auto ok = s.bind(2, *now); !ok) return std::unexpected(ok.error());
    if (auto ok = s.bind(3, record_id); !ok) return std::unexpected(ok.error());
    if (auto ok = s.run(); !ok) return std::unexpected(ok.error());
    return c.changes();
  });
  if (!changed) return std::unexpected(changed.error());
  if (*changed != 1) return storage_failed();
  return {};
}

Result<void> replace_record_fields(WorkspaceStore& store, const SearchScope& scope,
                                   const std::vector<std::pair<std::string, std::string>>& records,
                                   std::int64_t now_utc_ms) {
  Connection& c = store.connection();
  return write_with_search_upkeep(store, scope, [&]() -> Result<void> {
    auto stmt = c.prepare(kReplaceFields);
    if (!stmt) return std::unexpected(stmt.error());
    for (const auto& [record_id, fields_json] : records) {
      stmt->reset();
      if (auto ok = stmt->bind(1, std::string_view(record_id)); !ok) return ok;
      if (auto ok = stmt->bind(2, std::string_view(fields_json)); !ok) return ok;
      if (auto ok = stmt->bind(3, now_utc_ms); !ok) return ok;
      if (auto ok = stmt->run(); !ok) return ok;
    }
    return {};
  });
}

Result<bool> merge_search_index_step(WorkspaceStore& store) {
  Connection& c = store.connection();
  const std::int64_t before = c.total_changes();
  if (auto ok = c.exec("INSERT INTO local_search_cells_fts (local_search_cells_fts, rank) VALUES ('merge', 200)");
      !ok) {
    return std::unexpected(ok.error());
  }
  return c.total_changes() - before >= 2;
}

}  // namespace korvell::storage::search
