// The one writer of a batch of cells of one table under a prepared commit:
// the whole batch is checked first, then every record's cells, the commit
// row, an optional audit event and the sync operations are written in one
// write transaction. Cells are visited in (record id, field id) byte order
// whatever the input order. Records are never created here.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/cell_value.hpp"
#include "storage/history/audit_event.hpp"
#include "storage/history/commit_record.hpp"
#include "storage/records/table_schema.hpp"

namespace korvell::storage {

struct CellWrite {
  std::string record_id;
  std::string field_id;
  model::CellValue value;
};

// record id -> field id -> value.
using CellBatch = std::map<std::string, std::map<std::string, model::CellValue>>;

inline constexpr std::size_t kMaxCellsPerWrite = 100'000;

// Whether a batch may write a formula field's cells (manual overrides and
// their removal); enrichment cells are never written here.
enum class ComputedCells : std::uint8_t { Refuse, AllowOverrides };

// The number of cells written (the length of the list).
Result<std::size_t> write_cells(WorkspaceStore& store, std::string_view workspace_id, std::string_view table_id,
                                const std::vector<CellWrite>& cells, const CommitRecord& commit,
                                const std::optional<AuditEvent>& audit, ComputedCells computed);
// InvalidValue "record" (no such record) or "record table" (another
// table's), for the first offending id in byte order.
Result<void> check_records_in_table(WorkspaceStore& store, std::string_view table_id,
                                    const std::vector<std::string>& record_ids);
// InvalidValue "record" when no record has the id.
Result<std::string> record_table_id(WorkspaceStore& store, std::string_view record_id);
Result<void> queue_cell_sync_ops(WorkspaceStore& store, const CommitRecord& commit, const CellBatch& cells,
                                 std::string_view table_id);
// Text and JSON values over 100,000 bytes ("cell value"), numbers that are
// not finite ("number").
Result<void> check_cell_size(const model::CellValue& value);

}  // namespace korvell::storage
