// Filtered record counts through the memo of the workspace store
// (`WorkspaceStore::count_memo`). The memo maps (table id, filter JSON) to a
// count and is valid while the connection's total-changes counter equals the
// value it was last validated at; any row change through the connection
// clears it as a whole on the next call. Bounds: 256 entries and 256 KiB of
// key weight (the table id's bytes plus the bytes reserved for the filter
// text, which grows from 128 by doubling); a heavier single entry is never
// stored.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "model/filter_spec.hpp"
#include "storage/database/storage_result.hpp"
#include "storage/records/table_schema.hpp"

namespace korvell::storage {

class WorkspaceStore;

inline constexpr std::size_t kCountMemoMaxEntries = 256;
inline constexpr std::size_t kCountMemoMaxWeight = 262'144;
inline constexpr std::size_t kCountMemoFilterReserve = 128;

// As count_filtered_records; `fields` only reaches the counting query and is
// not part of the memo key. The clock plays no part: a count with relative
// dates stays memoised until the next row change.
Result<std::int64_t> cached_filtered_count(WorkspaceStore& store, std::string_view table_id,
                                           const model::FilterGroup& filter,
                                           std::optional<std::span<const FieldDef>> fields);

// The weight an entry of this key would have.
std::size_t count_memo_entry_weight(std::string_view table_id, std::size_t filter_json_bytes);

}  // namespace korvell::storage
