// Reading a table version into memory: a kept version from its manifest and
// chunks, trusting nothing it reads (manifest hash, chunk hashes and kinds,
// counts, unique record ids), or the live table in the same shape.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "storage/database/storage_result.hpp"
#include "storage/tables/views/table_version_merge.hpp"

namespace korvell::storage {

class WorkspaceStore;

// Nothing when the workspace has no manifest of that id, or when the
// manifest is one of the earliest restore points, whose format is no longer
// read (such a version counts as not kept).
Result<std::optional<TableVersion>> load_table_version(WorkspaceStore& store, std::string_view manifest_id);

// The table as it is now, records in (position, id) order, no views.
// InvalidValue "table" for a table that does not exist.
Result<TableVersion> load_current_table_version(WorkspaceStore& store, std::string_view table_id);

// The version's fields object of a record as compact text: the kept text,
// or the object written out.
std::string version_record_text(const VersionRecord& record);

}  // namespace korvell::storage
