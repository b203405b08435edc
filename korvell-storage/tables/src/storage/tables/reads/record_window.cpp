#include "storage/tables/reads/record_window.hpp"

#include <algorithm>

#include "platform/unicode/trim.hpp"
#include "storage/tables/reads/window_cursor.hpp"

namespace korvell::storage {

namespace {

struct WindowRow {
  std::int64_t position = 0;
  std::string id;
  std::string table_id;
  CellMap fields;
};

// The page of each variant with the values of its records in the same
// statement: their documents are joined in, so that a page is one statement
// and one walk of the position index. A document is found by its record id
// alone ("+" keeps the table test off the index, whose keys are longer).
// The table id and the position are compared through expressions ("|| ''",
// "+ 0") that the planner's sample statistics do not read: a statement
// planned from its bound values is planned again at every bind, on every page.
constexpr std::string_view kPageFrom =
    " FROM local_records r LEFT JOIN local_record_data d ON d.record_id = r.id AND +d.table_id = r.table_id"
    " WHERE r.table_id = ?1 || ''";
constexpr std::string_view kFirstTail = " ORDER BY r.position, r.id LIMIT ?2";
constexpr std::string_view kAtTail = " AND r.position >= ?2 + 0 ORDER BY r.position, r.id LIMIT ?3";
constexpr std::string_view kAfterTail =
    " AND (r.position > ?2 + 0 OR (r.position = ?2 + 0 AND r.id > ?3 || '')) ORDER BY r.position, r.id LIMIT ?4";
constexpr std::string_view kBeforeTail =
    " AND (r.position < ?2 + 0 OR (r.position = ?2 + 0 AND r.id < ?3 || '')) ORDER BY r.position DESC, r.id DESC "
    "LIMIT ?4";
constexpr int kFixedParams = 4;

Result<std::vector<WindowRow>> run_window(WorkspaceStore& store, std::string_view tail, std::string_view table_id,
                                          std::optional<std::int64_t> position, std::optional<std::string_view> id,
                                          std::int64_t rows, const PageValueColumns& values) {
  auto stmt = store.connection().cached(std::string("SELECT r.position, r.id, r.table_id") + values.select_list() +
                                        std::string(kPageFrom) + std::string(tail));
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
  int index = kFixedParams + 1;
  for (const auto& p : values.params()) {
    if (auto ok = (*stmt)->bind(index++, std::string_view(p)); !ok) return std::unexpected(ok.error());
  }
  std::vector<WindowRow> out;
  while (true) {
    auto row = (*stmt)->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) break;
    // The extra row only tells that more follow: its values are not read.
    CellMap fields;
    if (out.size() + 1 < static_cast<std::size_t>(rows)) {
      auto cells = values.read(**stmt, 3);
      if (!cells) return std::unexpected(cells.error());
      fields = std::move(*cells);
    }
    out.push_back({(*stmt)->column_int64(0), (*stmt)->column_text(1), (*stmt)->column_text(2), std::move(fields)});
  }
  return out;
}

}  // namespace

Result<RecordQueryResult> read_records_window(WorkspaceStore& store, std::string_view table_id, std::uint32_t limit,
                                              const RecordPage& page,
                                              const std::optional<std::vector<std::string>>& requested_fields,
                                              std::optional<std::span<const FieldDef>> fields) {
  if (platform::unicode::trim(table_id).empty()) return fail(ModelError::empty_value("table"));
  RecordQueryResult result;
  result.limit = effective_page_limit(limit);
  const std::int64_t rows_asked = static_cast<std::int64_t>(result.limit) + 1;

  // Cursors and positions are checked before anything is read.
  std::optional<CursorAfter> cursor;
  if (const auto* at = std::get_if<RecordPage::At>(&page.page); at != nullptr && at->position < 0) {
    return invalid_value("record position");
  }
  if (const auto* after = std::get_if<RecordPage::After>(&page.page)) {
    auto decoded = decode_window_cursor(after->cursor);
    if (!decoded) return std::unexpected(decoded.error());
    cursor = std::move(*decoded);
  } else if (const auto* before = std::get_if<RecordPage::Before>(&page.page)) {
    auto decoded = decode_window_cursor(before->cursor);
    if (!decoded) return std::unexpected(decoded.error());
    cursor = std::move(*decoded);
  }
  std::vector<FieldDef> loaded;
  if (!fields) {
    auto table_fields = load_table_fields(store, table_id);
    if (!table_fields) return std::unexpected(table_fields.error());
    loaded = std::move(*table_fields);
    fields = loaded;
  }
  auto values = PageValueColumns::make(field_defs_by_id(*fields), requested_fields, "d.fields", kFixedParams + 1);
  if (!values) return std::unexpected(values.error());

  Result<std::vector<WindowRow>> rows;
  bool reverse = false;
  if (std::holds_alternative<RecordPage::First>(page.page)) {
    rows = run_window(store, kFirstTail, table_id, std::nullopt, std::nullopt, rows_asked, *values);
  } else if (const auto* at = std::get_if<RecordPage::At>(&page.page)) {
    rows = run_window(store, kAtTail, table_id, at->position, std::nullopt, rows_asked, *values);
    result.has_previous = at->position > 0;
  } else if (std::holds_alternative<RecordPage::After>(page.page)) {
    rows = run_window(store, kAfterTail, table_id, cursor->position, cursor->id, rows_asked, *values);
    result.has_previous = true;
  } else {
    rows = run_window(store, kBeforeTail, table_id, cursor->position, cursor->id, rows_asked, *values);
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
    auto previous = encode_window_cursor(rows->front().position, rows->front().id);
    if (!previous) return std::unexpected(previous.error());
    result.previous_cursor = std::move(*previous);
  }
  if (result.has_next) {
    auto next = encode_window_cursor(rows->back().position, rows->back().id);
    if (!next) return std::unexpected(next.error());
    result.next_cursor = std::move(*next);
  }

  for (auto& r : *rows) {
    result.records.push_back(
        QueryRecord{r.position, RecordRow{std::move(r.id), std::move(r.table_id), r.position, std::move(r.fields)}});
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
