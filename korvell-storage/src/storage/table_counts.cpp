#include "storage/table_counts.hpp"

#include "storage/workspace_store.hpp"

namespace korvell::storage {

Result<std::uint64_t> table_record_count(WorkspaceStore& store, std::string_view table_id) {
  if (table_id.empty()) return fail(ModelError::EmptyValue{"table"});
  auto stmt = store.connection().prepare("SELECT record_count FROM local_table_stats WHERE table_id = ?1");
  if (!stmt) return std::unexpected(stmt.error());
  if (!stmt->bind(1, table_id)) return storage_failed();
  auto row = stmt->step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::uint64_t{0};
  std::int64_t count = stmt->column_int64(0);
  if (count < 0) return invalid_value("record count");
  return static_cast<std::uint64_t>(count);
}

}  // namespace korvell::storage
