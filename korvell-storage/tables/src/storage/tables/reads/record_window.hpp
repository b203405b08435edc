// Pages of a table's records in stored order, (position, id), without filter
// or sort: the table grid, exports and snapshots walk tables this way. Also
// the sample rows from which JSON paths inside JSON and enrichment fields are
// suggested.
// Reads only; the caller holds the store lock.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "storage/database/workspace_store.hpp"
#include "storage/records/table_schema.hpp"
#include "storage/tables/reads/page_values.hpp"
#include "storage/tables/reads/record_page.hpp"

namespace korvell::storage {

inline constexpr std::uint32_t kSampleRows = 50;

// `requested_fields` absent: every field; present (even empty): only those.
// `fields` absent: the table's fields are loaded.
Result<RecordQueryResult> read_records_window(WorkspaceStore& store, std::string_view table_id, std::uint32_t limit,
                                              const RecordPage& page,
                                              const std::optional<std::vector<std::string>>& requested_fields,
                                              std::optional<std::span<const FieldDef>> fields);

Result<std::vector<RecordRow>> sample_rows_for_fields(WorkspaceStore& store, const TableSchema& table);

}  // namespace korvell::storage
