// Running an enrichment column bound to a built-in table method over a batch
// of its table's records: every record's answer is built in process, written
// into the record's cell of the column as a result cell, the send methods'
// rows and links are written into the target table, and the whole run is one
// commit (kind provider_results_applied, message = the method's label) with
// one audit event, all in one write transaction: a failure half-way leaves
// both tables as they were.
//
// Audit metadata: {"provider_id","method_id","rows","target_table_id",
//                  "created","updated","unchanged"} (null targets and counts
//                  for find_rows).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/enrichment/table_methods/answer_cells.hpp"
#include "storage/enrichment/table_methods/sent_rows_plan.hpp"
#include "storage/history/commit_record.hpp"

namespace korvell::storage {

inline constexpr std::size_t kMaxTableMethodRecords = 100'000;

struct TableMethodRun {
  std::vector<SentRowsSummary> targets;  // one for a send method
  std::optional<std::string> commit_id;  // none when nothing was written
  std::uint64_t rows = 0;                // record ids handed in
};

struct TableMethodRunContext {
  const SentRowsPlan* plan = nullptr;  // send methods
  std::int64_t first_new_position = 0;
  std::string table_id;
  std::string field_id;
  const std::vector<AnswerCell>* result_cells = nullptr;
};

// REQUIRES: the caller holds the store lock; ids are well-formed.
Result<TableMethodRun> run_table_method(WorkspaceStore& store, std::string_view table_id, std::string_view field_id,
                                        const std::vector<std::string>& record_ids);
Result<void> queue_table_method_sync_ops(WorkspaceStore& store, const CommitRecord& commit,
                                         const TableMethodRunContext& context);

}  // namespace korvell::storage
