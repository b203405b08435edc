// Writing one field definition of a table at a given position, for a change
// whose commit the caller prepared: Kit columns are refused, the label is
// made unique within the table (" 2", " 3" …, never refused), and the field
// row, the commit and the field's sync operation are written in one write
// transaction. Positions of other fields are the caller's business.
#pragma once

#include <cstdint>
#include <string_view>

#include "storage/history/commit_record.hpp"
#include "storage/records/table_schema.hpp"

namespace korvell::storage {

Result<void> update_field(WorkspaceStore& store, std::string_view workspace_id, std::string_view table_id,
                          const FieldDef& field, std::uint64_t position, const CommitRecord& commit);

}  // namespace korvell::storage
