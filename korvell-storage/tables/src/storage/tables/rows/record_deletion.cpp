#include "storage/tables/rows/record_deletion.hpp"

#include <optional>

#include "storage/database/clock.hpp"
#include "storage/database/sqlite/sql_steps.hpp"

namespace korvell::storage {

Result<std::uint64_t> delete_records(Connection& connection, std::string_view table_id,
                                     const std::vector<std::string>& record_ids) {
  std::uint64_t deleted = 0;
  std::optional<std::int64_t> smallest;
  {
    // Restricted to the table whose counters are repaired below: an id of
    // another table is skipped rather than deleted behind its table's back.
    auto stmt = connection.prepare("DELETE FROM local_records WHERE id = ?1 AND table_id = ?2 RETURNING position");
    if (!stmt) return std::unexpected(stmt.error());
    for (const auto& id : record_ids) {
      stmt->reset();
      if (!bind_all(*stmt, id, table_id)) return storage_failed();
      while (true) {
        auto row = stmt->step();
        if (!row) return std::unexpected(row.error());
        if (!*row) break;
        ++deleted;
        std::int64_t position = stmt->column_int64(0);
        if (!smallest || position < *smallest) smallest = position;
      }
    }
  }
  auto now = now_utc_ms();
  if (!now) return std::unexpected(now.error());
  auto count = static_cast<std::int64_t>(deleted);
  if (auto ok = run_sql(connection,
                        "UPDATE local_table_stats SET record_count = record_count - ?2, "
                        "next_position = record_count - ?2, updated_at_utc_ms = ?3 "
                        "WHERE table_id = ?1 AND record_count >= ?2",
                        table_id, count, *now);
      !ok) {
    return std::unexpected(ok.error());
  }
  if (changed_rows(connection) != 1) return storage_failed();
  std::int64_t start = 0;
  if (smallest) {
    auto below = query_int(connection, "SELECT COUNT(*) FROM local_records WHERE table_id = ?1 AND position < ?2",
                           table_id, *smallest);
    if (!below) return std::unexpected(below.error());
    if (*below == *smallest) start = *smallest;
  }
  // Positions are unique per table and a record only ever moves down, so
  // moving them in ascending order never meets an occupied position.
  std::vector<std::pair<std::string, std::int64_t>> moves;
  {
    auto stmt = connection.prepare(
        "SELECT id, position FROM local_records WHERE table_id = ?1 AND position >= ?2 ORDER BY position, id");
    if (!stmt || !bind_all(*stmt, table_id, start)) return storage_failed();
    std::int64_t expected = start;
    while (true) {
      auto row = stmt->step();
      if (!row) return std::unexpected(row.error());
      if (!*row) break;
      if (stmt->column_int64(1) != expected) moves.emplace_back(stmt->column_text(0), expected);
      ++expected;
    }
  }
  for (const auto& [id, position] : moves) {
    if (auto ok = run_sql(connection, "UPDATE local_records SET position = ?2 WHERE id = ?1", id, position); !ok) {
      return std::unexpected(ok.error());
    }
  }
  return deleted;
}

}  // namespace korvell::storage
