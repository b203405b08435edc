// The number of a table's records that pass a filter, by one counting query.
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

// EmptyValue "table" for an id blank after trimming (the untrimmed id is
// counted); the table's fields are loaded when none are given. Relative
// dates are read at the workspace's current time. An id that names no table
// counts 0.
Result<std::int64_t> count_filtered_records(WorkspaceStore& store, std::string_view table_id,
                                            const model::FilterGroup& filter,
                                            std::optional<std::span<const FieldDef>> fields);

}  // namespace korvell::storage
