#include "storage/records/record_window.hpp"

#include <algorithm>

#include "storage/records/window_cursor.hpp"
#include "unicode/trim.hpp"

namespace korvell::storage {

namespace {

struct WindowRow {
  std::int64_t position = 0;
  std::string id;
  std::string table_id;
};

constexpr std::string_view kFirstSql =
    "SELECT position, id, table_id\nFROM local_records\nWHERE table_id = ?1\nORDER BY position, id\nLIMIT ?2";
constexpr std::string_view kAtSql =
    "SELECT position, id, table_id\nFROM local_records\nWHERE table_id = ?1\nAND position >= ?2\n"
    "ORDER BY position, id\nLIMIT ?3";
constexpr std::string_view kAfterSql =
    "SELECT position, id, table_id\nFROM local_records\nWHERE table_id = ?1\n"
    "AND (position > ?2 OR (position = ?2 AND id > ?3))\nORDER BY position, id\nLIMIT ?4";
constexpr std::string_view kBeforeSql =
    "SELECT position, id, table_id\nFROM local_records\nWHERE table_id = ?1\n"
    "AND (position < ?2 OR (position = ?2 AND id < ?3))\nORDER BY position DESC, id DESC\nLIMIT ?4";

Result<std::vector<WindowRow>> run_window(WorkspaceStore& store, std::string_view sql, std::string_view table_id,
                                          std::optional<std::int64_t> position, std::optional<std::string_view> id,
                                          std::int64_t rows) {
  auto stmt = store.connection().cached(sql);
  if (!stmt) return std::unexpected(stmt.error());
  int next = 1;
  if (auto ok = (*stmt)->bind(next++, table_id); !ok) return std::unexpected(ok.error());
  if (position) {
    if (auto ok = (*stmt)->bind(next++, *position); !ok) return std::unexpected(ok.error());
  }
  if (id) {
    if (auto ok = (*stmt)->bind(next++, *id); !ok) return std::unexpected(ok.error());
  }
  if (auto ok = (*stmt)->bind(next, rows); !ok) return std::unexpected(ok.error());
  std::vector<WindowRow> out;
  while (true) {
    auto row = (*stmt)->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) break;
    out.push_back({(*stmt)->column_int64(0), (*stmt)->column_text(1), (*stmt)->column_text(2)});
  }
  return out;
}

}  // namespace

Result<std::map<std::string, CellMap>> load_chosen_field_values(WorkspaceStore& store, std::string_view table_id,
                                                                const std::vector<std::string>& record_ids,
                                                                const FieldDefsById& fields,
                                                                const std::vector<std::string>& field_ids) {
  return load_page_values(store, table_id, record_ids, fields, field_ids);
}

Result<RecordQueryResult> read_records_window(WorkspaceStore& store, std::string_view table_id, std::uint32_t limit,
                                              const RecordPage& page,
                                              const std::optional<std::vector<std::string>>& requested_fields,
                                              const std::optional<std::vector<FieldDef>>& fields) {
  if (platform::unicode::trim(table_id).empty()) return fail(ModelError::empty_value("table"));
  RecordQueryResult result;
  result.limit = effective_page_limit(limit);
  const std::int64_t rows_asked = static_cast<std::int64_t>(result.limit) + 1;

  Result<std::vector<WindowRow>> rows;
  bool reverse = false;
  if (std::holds_alternative<RecordPage::First>(page.page)) {
    rows = run_window(store, kFirstSql, table_id, std::nullopt, std::nullopt, rows_asked);
  } else if (const auto* at = std::get_if<RecordPage::At>(&page.page)) {
    if (at->position < 0) return invalid_value("record position");
    rows = run_window(store, kAtSql, table_id, at->position, std::nullopt, rows_asked);
    result.has_previous = at->position > 0;
  } else if (const auto* after = std::get_if<RecordPage::After>(&page.page)) {
    auto cursor = decode_window_cursor(after->cursor);
    if (!cursor) return std::unexpected(cursor.error());
    rows = run_window(store, kAfterSql, table_id, cursor->position, cursor->id, rows_asked);
    result.has_previous = true;
  } else {
    auto cursor = decode_window_cursor(std::get<RecordPage::Before>(page.page).cursor);
    if (!cursor) return std::unexpected(cursor.error());
    rows = run_window(store, kBeforeSql, table_id, cursor->position, cursor->id, rows_asked);
    reverse = true;
    result.has_next = true;
  }
  if (!rows) return std::unexpected(rows.error());
  if (reverse) {
    std::reverse(rows->begin(), rows->end());
    if (rows->size() > result.limit) {
      rows->erase(rows->begin());
      result.has_previous = true;
    }
  } else if (rows->size() > result.limit) {
    rows->resize(result.limit);
    result.has_next = true;
  }
  if (rows->empty()) {
    result.has_previous = false;
    result.has_next = false;
    return result;
  }
  if (result.has_previous) {
    auto cursor = encode_window_cursor(rows->front().position, rows->front().id);
    if (!cursor) return std::unexpected(cursor.error());
    result.previous_cursor = std::move(*cursor);
  }
  if (result.has_next) {
    auto cursor = encode_window_cursor(rows->back().position, rows->back().id);
    if (!cursor) return std::unexpected(cursor.error());
    result.next_cursor = std::move(*cursor);
  }

  std::vector<FieldDef> loaded;
  if (!fields) {
    auto table_fields = load_table_fields(store, table_id);
    if (!table_fields) return std::unexpected(table_fields.error());
    loaded = std::move(*table_fields);
  }
  const FieldDefsById defs = field_defs_by_id(fields ? *fields : loaded);
  std::vector<std::string> record_ids;
  for (const auto& r : *rows) record_ids.push_back(r.id);
  auto values = load_page_values(store, table_id, record_ids, defs, requested_fields);
  if (!values) return std::unexpected(values.error());
  for (auto& r : *rows) {
    QueryRecord record{r.position, RecordRow{r.id, r.table_id, r.position, {}}};
    if (auto found = values->find(r.id); found != values->end()) record.record.fields = std::move(found->second);
    result.records.push_back(std::move(record));
  }
  result.start_position = result.records.front().position;
  result.end_position = result.records.back().position + 1;
  return result;
}

Result<std::vector<RecordRow>> sample_rows_for_fields(WorkspaceStore& store, const TableSchema& table) {
  std::vector<std::string> ids;
  for (const auto& f : table.fields) {
    const auto kind = f.type.kind();
    if (kind == model::FieldTypeKind::Json || kind == model::FieldTypeKind::Enrichment) ids.push_back(f.id);
  }
  if (ids.empty()) return std::vector<RecordRow>{};
  auto page = read_records_window(store, table.id, kSampleRows, RecordPage{RecordPage::First{}}, ids, table.fields);
  if (!page) return std::unexpected(page.error());
  std::vector<RecordRow> out;
  for (auto& r : page->records) out.push_back(std::move(r.record));
  return out;
}

}  // namespace korvell::storage
