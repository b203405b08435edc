// Matching incoming rows (not stored yet) against a table's key index before
// they are inserted: which rows to drop, which stored records to delete
// (keep_newest), what each dropped or superseding row matched, and every
// incoming row's keys so the caller can index the rows it inserts. Writes
// nothing but the catch-up of the index.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "storage/tables/rows/dedupe/dedupe_rules.hpp"

namespace korvell::storage {

struct IncomingDedupeOutcome {
  std::vector<std::size_t> skipped_rows;
  std::vector<std::string> deleted_record_ids;
  std::vector<std::vector<std::string>> row_keys;
  std::map<std::size_t, DuplicateOf> row_matches;
};

using RecordExclusion = std::function<bool(std::string_view record_id)>;

Result<IncomingDedupeOutcome> records_by_dedupe_keys(WorkspaceStore& store, std::string_view table_id,
                                                     const std::vector<CellMap>& incoming,
                                                     const RecordExclusion& excluded);
Result<IncomingDedupeOutcome> dedupe_incoming_rows(WorkspaceStore& store, std::string_view table_id,
                                                   const std::vector<RecordRow>& incoming);

}  // namespace korvell::storage
