#include "storage/tables/reads/record_query.hpp"

#include <algorithm>
#include <limits>

#include <date/tz.h>

#include "platform/unicode/trim.hpp"
#include "storage/database/regional_settings.hpp"
#include "storage/tables/reads/page_values.hpp"
#include "storage/tables/reads/record_sort_value.hpp"
#include "storage/tables/reads/sql_params_binding.hpp"

namespace korvell::storage {

using query::QueryCursor;
using query::RecordQuerySql;
using query::SqlFragment;
using query::WireValue;

namespace {

struct PageRow {
  std::int64_t query_position = 0;
  std::string id;
  std::string table_id;
};

Result<std::vector<PageRow>> collect(Statement& stmt, bool with_position, std::int64_t base, bool reverse) {
  std::vector<PageRow> rows;
  while (true) {
    auto row = stmt.step();
    if (!row) return std::unexpected(row.error());
    if (!*row) break;
    PageRow r;
    if (with_position) {
      r.query_position = stmt.column_int64(0);
      r.id = stmt.column_text(1);
      r.table_id = stmt.column_text(2);
    } else {
      const auto i = static_cast<std::int64_t>(rows.size());
      if (reverse ? __builtin_sub_overflow(base, i, &r.query_position)
                  : __builtin_add_overflow(base, i, &r.query_position)) {
        return invalid_value("cursor");
      }
      r.id = stmt.column_text(0);
      r.table_id = stmt.column_text(1);
    }
    rows.push_back(std::move(r));
  }
  return rows;
}

Result<std::vector<PageRow>> read_keyset_window(WorkspaceStore& store, std::string_view table_id,
                                                const RecordQuerySql& sql, const SqlFragment& keyset, std::int64_t base,
                                                std::int64_t rows, bool reverse) {
  const std::string text = "SELECT r.id, r.table_id FROM local_records r " + sql.join + " WHERE r.table_id = ? AND (" +
                           sql.where + ") AND " + keyset.sql + " ORDER BY " +
                           (reverse ? sql.reverse_order_by : sql.order_by) + " LIMIT ?";
  auto stmt = store.connection().cached(text);
  if (!stmt) return std::unexpected(stmt.error());
  if (auto ok = (*stmt)->bind(1, table_id); !ok) return std::unexpected(ok.error());
  auto next = bind_sql_params(**stmt, 2, sql.where_params);
  if (next) next = bind_sql_params(**stmt, *next, keyset.params);
  if (next) next = bind_sql_params(**stmt, *next, sql.order_params);
  if (!next) return std::unexpected(next.error());
  if (auto ok = (*stmt)->bind(*next, rows); !ok) return std::unexpected(ok.error());
  return collect(**stmt, false, base, reverse);
}

Result<std::vector<PageRow>> read_ranked_window(WorkspaceStore& store, std::string_view table_id,
                                                const RecordQuerySql& sql, std::int64_t from, std::int64_t rows) {
  const std::string text = "WITH ranked AS (SELECT ROW_NUMBER() OVER (ORDER BY " + sql.order_by +
                           ") - 1 AS query_position, r.id, r.table_id FROM local_records r " + sql.join +
                           " WHERE r.table_id = ? AND (" + sql.where +
                           ")) SELECT query_position, id, table_id FROM ranked WHERE query_position >= ? "
                           "ORDER BY query_position ASC LIMIT ?";
  auto stmt = store.connection().cached(text);
  if (!stmt) return std::unexpected(stmt.error());
  auto next = bind_sql_params(**stmt, 1, sql.order_params);
  if (!next) return std::unexpected(next.error());
  if (auto ok = (*stmt)->bind((*next)++, table_id); !ok) return std::unexpected(ok.error());
  next = bind_sql_params(**stmt, *next, sql.where_params);
  if (!next) return std::unexpected(next.error());
  if (auto ok = (*stmt)->bind((*next)++, from); !ok) return std::unexpected(ok.error());
  if (auto ok = (*stmt)->bind(*next, rows); !ok) return std::unexpected(ok.error());
  return collect(**stmt, true, 0, false);
}

// The record's position, or none when it is not in the table.
Result<std::optional<std::int64_t>> record_position(WorkspaceStore& store, std::string_view table_id,
                                                    std::string_view record_id) {
  auto stmt = store.connection().cached("SELECT position FROM local_records WHERE id = ?1 AND table_id = ?2");
  if (!stmt) return std::unexpected(stmt.error());
  if (auto ok = (*stmt)->bind(1, record_id); !ok) return std::unexpected(ok.error());
  if (auto ok = (*stmt)->bind(2, table_id); !ok) return std::unexpected(ok.error());
  auto row = (*stmt)->step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::optional<std::int64_t>();
  return std::optional<std::int64_t>((*stmt)->column_int64(0));
}

Result<SqlFragment> anchor_condition(WorkspaceStore& store, std::string_view table_id, const std::string& record_id,
                                     bool after) {
  auto found = record_position(store, table_id, record_id);
  if (!found) return std::unexpected(found.error());
  if (!*found) return invalid_value("cursor");
  const std::int64_t position = **found;
  // Positions stay far below 2^53, so the real compares exactly with the stored integer.
  return SqlFragment{std::string("(r.position, r.id) ") + (after ? ">" : "<") + " (?, ?)",
                     {query::SqlParam::real(static_cast<double>(position)), query::SqlParam::text(record_id)}};
}

// The record with the fields its sort values need, or none when it is not in the table.
Result<std::optional<RecordRow>> load_sort_record(WorkspaceStore& store, std::string_view table_id,
                                                  const std::string& record_id, std::span<const model::SortKey> keys,
                                                  std::span<const FieldDef> fields) {
  auto position = record_position(store, table_id, record_id);
  if (!position) return std::unexpected(position.error());
  if (!*position) return std::optional<RecordRow>();
  RecordRow record{record_id, std::string(table_id), **position, {}};
  auto values =
      load_page_values(store, table_id, {record_id}, field_defs_by_id(fields), sort_value_inputs(keys, fields));
  if (!values) return std::unexpected(values.error());
  if (auto found = values->find(record_id); found != values->end()) record.fields = std::move(found->second);
  return std::optional<RecordRow>(std::move(record));
}

}  // namespace

Result<query::RelativeDateContext> workspace_date_context(WorkspaceStore& store) {
  auto clock = workspace_now(store);
  if (!clock) return std::unexpected(clock.error());
  query::RelativeDateContext context;
  context.now_utc_ms = clock->instant_utc_ms;
  context.time_zone = clock->time_zone != nullptr ? std::string(clock->time_zone->name()) : "UTC";
  context.first_weekday = static_cast<unsigned>(clock->first_weekday);
  return context;
}

Result<QueryCursor> decode_query_cursor(WorkspaceStore& store, std::string_view table_id,
                                        std::span<const model::SortKey> keys, std::span<const FieldDef> fields,
                                        std::string_view text) {
  auto cursor = query::read_query_cursor(text);
  if (!cursor) return cursor;
  const bool has_reference = std::any_of(cursor->sort_values.begin(), cursor->sort_values.end(),
                                         [](const WireValue& v) { return v.is<WireValue::TextReference>(); });
  if (!has_reference) return cursor;
  if (cursor->sort_values.size() != keys.size()) return invalid_value("cursor");
  auto record = load_sort_record(store, table_id, cursor->record_id, keys, fields);
  if (!record) return std::unexpected(record.error());
  if (!*record) return invalid_value("cursor");
  for (std::size_t k = 0; k < keys.size(); ++k) {
    const auto* reference = cursor->sort_values[k].get_if<WireValue::TextReference>();
    if (reference == nullptr) continue;
    auto value = record_sort_value(**record, keys[k], fields);
    if (!value) return invalid_value("cursor");
    const auto* current = value->get_if<WireValue::Text>();
    if (current == nullptr ||
        text_reference_of(table_id, cursor->record_id, keys, k, current->value) != reference->digest) {
      return invalid_value("cursor");
    }
    cursor->sort_values[k] = WireValue::Text{current->value};
  }
  return cursor;
}

Result<std::string> build_page_cursor(const RecordRow& record, std::string_view table_id, std::int64_t query_position,
                                      std::span<const model::SortKey> keys, std::span<const FieldDef> fields) {
  QueryCursor cursor{query_position, {}, record.id};
  for (const auto& key : keys) {
    auto value = record_sort_value(record, key, fields);
    if (!value) return std::unexpected(value.error());
    cursor.sort_values.push_back(std::move(*value));
  }
  auto text = query::encode_query_cursor(cursor);
  if (!text) return std::unexpected(text.error());
  if (*text) return std::move(**text);
  bool replaced = false;
  for (std::size_t k = 0; k < cursor.sort_values.size(); ++k) {
    if (const auto* t = cursor.sort_values[k].get_if<WireValue::Text>()) {
      cursor.sort_values[k] = WireValue::TextReference{text_reference_of(table_id, record.id, keys, k, t->value)};
      replaced = true;
    }
  }
  if (!replaced) return invalid_value("cursor");
  text = query::encode_query_cursor(cursor);
  if (!text) return std::unexpected(text.error());
  if (!*text) return invalid_value("cursor");
  return std::move(**text);
}

Result<RecordQueryResult> query_table_records(WorkspaceStore& store, std::string_view table_id,
                                              const model::FilterSpec& filter, const model::SortSpec& sort,
                                              std::uint32_t limit, const RecordPage& page,
                                              const std::optional<std::vector<std::string>>& requested_fields,
                                              std::optional<std::span<const FieldDef>> given_fields) {
  if (platform::unicode::trim(table_id).empty()) return fail(ModelError::empty_value("table"));
  std::vector<FieldDef> loaded;
  if (!given_fields) {
    auto table_fields = load_table_fields(store, table_id);
    if (!table_fields) return std::unexpected(table_fields.error());
    loaded = std::move(*table_fields);
  }
  const std::span<const FieldDef> fields = given_fields ? *given_fields : std::span<const FieldDef>(loaded);
  const auto& keys = sort.keys;
  auto context = workspace_date_context(store);
  if (!context) return std::unexpected(context.error());
  auto sql = query::compile_record_query_sql(filter.root, keys, fields, *context);
  if (!sql) return std::unexpected(sql.error());

  RecordQueryResult result;
  result.limit = effective_page_limit(limit);
  const std::int64_t rows_asked = static_cast<std::int64_t>(result.limit) + 1;
  const SqlFragment everything{"1", {}};

  Result<std::vector<PageRow>> rows;
  bool reverse = false;
  if (std::holds_alternative<RecordPage::First>(page.page)) {
    rows = read_keyset_window(store, table_id, *sql, everything, 0, rows_asked, false);
  } else if (const auto* at = std::get_if<RecordPage::At>(&page.page)) {
    if (at->position < 0) return invalid_value("query position");
    rows = at->position == 0 ? read_keyset_window(store, table_id, *sql, everything, 0, rows_asked, false)
                             : read_ranked_window(store, table_id, *sql, at->position, rows_asked);
    result.has_previous = at->position > 0;
  } else {
    const bool after = std::holds_alternative<RecordPage::After>(page.page);
    const std::string& text =
        after ? std::get<RecordPage::After>(page.page).cursor : std::get<RecordPage::Before>(page.page).cursor;
    auto cursor = decode_query_cursor(store, table_id, keys, fields, text);
    if (!cursor) return std::unexpected(cursor.error());
    Result<SqlFragment> keyset;
    if (!keys.empty()) {
      keyset = query::compile_keyset_condition(keys, fields, *cursor, after);
    } else if (!cursor->sort_values.empty()) {
      return invalid_value("cursor");
    } else {
      keyset = anchor_condition(store, table_id, cursor->record_id, after);
    }
    if (!keyset) return std::unexpected(keyset.error());
    std::int64_t base = 0;
    if (after ? __builtin_add_overflow(cursor->query_position, 1, &base)
              : __builtin_sub_overflow(cursor->query_position, 1, &base)) {
      return invalid_value("cursor");
    }
    rows = read_keyset_window(store, table_id, *sql, *keyset, base, rows_asked, !after);
    reverse = !after;
    result.has_previous = after;
  }
  if (!rows) return std::unexpected(rows.error());
  if (reverse) {
    std::reverse(rows->begin(), rows->end());
    if (rows->size() > result.limit) {
      rows->erase(rows->begin());
      result.has_previous = true;
    }
    result.has_next = !rows->empty();
  } else if (rows->size() > result.limit) {
    rows->resize(result.limit);
    result.has_next = true;
  }
  if (rows->empty()) {
    result.has_previous = false;
    result.has_next = false;
    return result;
  }

  // Values: the requested fields plus what the cursors' sort values need.
  std::vector<std::string> record_ids;
  for (const auto& r : *rows) record_ids.push_back(r.id);
  const FieldDefsById defs = field_defs_by_id(fields);
  std::optional<std::vector<std::string>> load_ids;
  if (requested_fields) {
    load_ids = *requested_fields;
    for (auto& id : sort_value_inputs(keys, fields)) {
      if (std::find(load_ids->begin(), load_ids->end(), id) == load_ids->end()) load_ids->push_back(std::move(id));
    }
  }
  auto values = load_page_values(store, table_id, record_ids, defs, load_ids);
  if (!values) return std::unexpected(values.error());
  for (auto& r : *rows) {
    QueryRecord record{r.query_position, RecordRow{r.id, r.table_id, r.query_position, {}}};
    if (auto found = values->find(r.id); found != values->end()) record.record.fields = std::move(found->second);
    result.records.push_back(std::move(record));
  }
  if (result.has_previous) {
    const auto& first = result.records.front();
    auto cursor = build_page_cursor(first.record, table_id, first.position, keys, fields);
    if (!cursor) return std::unexpected(cursor.error());
    result.previous_cursor = std::move(*cursor);
  }
  if (result.has_next) {
    const auto& last = result.records.back();
    auto cursor = build_page_cursor(last.record, table_id, last.position, keys, fields);
    if (!cursor) return std::unexpected(cursor.error());
    result.next_cursor = std::move(*cursor);
  }
  if (requested_fields) {
    for (auto& r : result.records) {
      std::erase_if(r.record.fields, [&](const auto& member) {
        return std::find(requested_fields->begin(), requested_fields->end(), member.first) == requested_fields->end();
      });
    }
  }
  result.start_position = result.records.front().position;
  result.end_position = result.records.back().position + 1;
  return result;
}

}  // namespace korvell::storage
