// The number of a table's records that match a filter.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "model/filter_spec.hpp"
#include "storage/tables/table_schema.hpp"
#include "storage/workspace_store.hpp"

namespace korvell::storage {

Result<std::int64_t> count_matching_records(WorkspaceStore& store, std::string_view table_id,
                                            const model::FilterGroup& filter, std::span<const FieldDef> fields);

}  // namespace korvell::storage
