// Pages of a table's records under a filter and a sort. Matching records are
// numbered from 0 in sort order (their query position); one statement reads
// at most limit + 1 of them, by keyset from a cursor or by rank from a query
// position, and only the page's records get their values loaded. Cursors are
// query cursors whose long sort texts travel as digests that are checked
// against the record when the cursor comes back.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/filter_spec.hpp"
#include "model/sort_spec.hpp"
#include "query/filter/relative_date.hpp"
#include "query/query_cursor.hpp"
#include "query/record_query_sql.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/tables/reads/record_page.hpp"

namespace korvell::storage {

Result<RecordQueryResult> query_table_records(WorkspaceStore& store, std::string_view table_id,
                                              const model::FilterSpec& filter, const model::SortSpec& sort,
                                              std::uint32_t limit, const RecordPage& page,
                                              const std::optional<std::vector<std::string>>& requested_fields,
                                              std::optional<std::span<const FieldDef>> fields);

// The workspace's current instant, zone and week start, as the compilers take them.
Result<query::RelativeDateContext> workspace_date_context(WorkspaceStore& store);

// A cursor text read, its text references resolved against the stored record.
Result<query::QueryCursor> decode_query_cursor(WorkspaceStore& store, std::string_view table_id,
                                               std::span<const model::SortKey> keys, std::span<const FieldDef> fields,
                                               std::string_view text);

Result<std::string> build_page_cursor(const RecordRow& record, std::string_view table_id, std::int64_t query_position,
                                      std::span<const model::SortKey> keys, std::span<const FieldDef> fields);

}  // namespace korvell::storage
