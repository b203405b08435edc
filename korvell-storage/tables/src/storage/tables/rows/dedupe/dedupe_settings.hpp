// Turning a table's deduplication on, off or changing it, as one commit
// ("Turn on deduplication", "Turn off deduplication", "Change deduplication")
// with an audit event, the stored spec and, for a cloud-bound workspace, one
// upsert_table operation carrying the new spec. Turning on or changing an
// enabled spec previews the duplicates already stored.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/table_dedupe.hpp"
#include "storage/tables/rows/dedupe/duplicate_removal.hpp"

namespace korvell::storage {

struct TableDedupeOutcome {
  std::string commit_id;
  std::optional<DuplicatePreview> existing_duplicates;
};

Result<TableDedupeOutcome> apply_table_dedupe(WorkspaceStore& store, std::string_view table_id,
                                              const model::TableDedupe& spec, bool from_agent_tool);

}  // namespace korvell::storage
