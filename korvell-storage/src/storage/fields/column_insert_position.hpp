// Where new fields go when they are placed next to a column as the user sees
// the columns: the active view's order (a field the view does not show sorts
// by its own ordinal in the table; equal keys keep table order), turned into
// the field position at which to insert.
#pragma once

#include <cstdint>
#include <string_view>

#include "storage/tables/table_schema.hpp"

namespace korvell::storage {

// after = true: the slot right after the anchor; false: the anchor's own slot.
// InvalidValue "field" when the anchor is not a field of the table.
Result<std::int64_t> column_insert_position(WorkspaceStore& store, const TableSchema& table,
                                            std::string_view anchor_field_id, bool after);

}  // namespace korvell::storage
