// What every command that edits an existing field checks first: that no Kit
// reads or owns the field, and that the table exists; and where the field
// sits (its field position and its place in the active view's layout).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "storage/records/table_schema.hpp"

namespace korvell::storage {

// The name of the Kit whose instance owns the field (kit_instance_fields) or
// whose mapping names it; none when no Kit touches it.
Result<std::optional<std::string>> kit_name_for_field(WorkspaceStore& store, std::string_view field_id);
// The Kit error "This column belongs to a Kit. Detach the Kit to edit it."
// with the Kit's name, when a Kit reads or owns the field.
Result<void> refuse_kit_field(WorkspaceStore& store, std::string_view field_id);
// Id rules (InvalidValue "table", "field"), the Kit guard, then the table
// (InvalidValue "table" when missing).
Result<TableSchema> load_table_for_field_edit(WorkspaceStore& store, std::string_view table_id,
                                              std::string_view field_id);

struct FieldPositions {
  std::int64_t field_position = 0;
  std::int64_t view_position = 0;  // in the active view's layout; the field position without an entry
};
// InvalidValue "field" when the table has no such field.
Result<FieldPositions> field_positions(WorkspaceStore& store, std::string_view table_id, std::string_view field_id);

}  // namespace korvell::storage
