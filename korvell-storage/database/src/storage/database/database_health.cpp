#include "storage/database/database_health.hpp"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <limits>
#include <string_view>
#include <utility>

#include "storage/database/files/file_checks.hpp"
#include "storage/database/workspace_store.hpp"

namespace korvell::storage {

namespace {

std::int64_t file_size_or_zero(const std::filesystem::path& path, std::string_view suffix) {
  struct stat st {};
  if (::stat(path_with_suffix(path, suffix).c_str(), &st) != 0) return 0;
  return static_cast<std::int64_t>(st.st_size);
}

// (free-list pages, pages), read together.
Result<std::pair<std::int64_t, std::int64_t>> page_counts(Connection& connection) {
  auto stmt = connection.cached(
      "SELECT (SELECT freelist_count FROM pragma_freelist_count()), (SELECT page_count FROM pragma_page_count())");
  if (!stmt) return std::unexpected(stmt.error());
  auto row = (*stmt)->step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return storage_failed();
  return std::pair{(*stmt)->column_int64(0), (*stmt)->column_int64(1)};
}

Result<std::int64_t> count_query(WorkspaceStore& store, std::string_view sql) {
  auto stmt = store.connection().prepare(sql);
  if (!stmt) return std::unexpected(stmt.error());
  if (sqlite3_bind_parameter_count(stmt->handle()) != 0) return storage_failed();
  auto row = stmt->step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return storage_failed();
  return stmt->column_int64(0);
}

std::int64_t saturating_product(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  if (__builtin_mul_overflow(a, b, &out)) {
    return (a < 0) != (b < 0) ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
  }
  return out;
}

std::string_view strip_repeated(std::string_view name, std::string_view prefix) {
  while (name.starts_with(prefix)) name.remove_prefix(prefix.size());
  return name;
}

}  // namespace

Result<StorageStats> collect_storage_stats(WorkspaceStore& store) {
  StorageStats s;
  s.db_bytes = file_size_or_zero(store.path(), "");
  s.wal_bytes = file_size_or_zero(store.path(), "-wal");
  auto stmt = store.connection().prepare("SELECT name, SUM(pgsize) FROM dbstat GROUP BY name");
  if (!stmt) return std::unexpected(stmt.error());
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) break;
    std::string name = stmt->column_text(0);
    std::int64_t sum = stmt->column_int64(1);
    if (sum < 1) continue;
    std::string_view rest = strip_repeated(strip_repeated(name, "sqlite_autoindex_"), "idx_");
    if (rest.size() < 3) continue;
    if (rest.starts_with("vc_")) {
      s.history_bytes += sum;
    } else if (rest.size() >= 12) {
      if (rest.starts_with("local_search")) {
        s.search_index_bytes += sum;
      } else if (rest.starts_with("agent_events")) {
        s.agent_events_bytes += sum;
      } else if (rest.size() >= 23 && rest.starts_with("integration_idempotency")) {
        s.idempotency_bytes += sum;
      }
    }
  }
  auto pages = page_counts(store.connection());
  if (!pages) return std::unexpected(pages.error());
  auto page_size = count_query(store, "SELECT CAST(page_size AS INTEGER) FROM pragma_page_size()");
  if (!page_size) return std::unexpected(page_size.error());
  s.free_bytes = std::max<std::int64_t>(0, saturating_product(pages->first, *page_size));
  s.allocated_bytes = std::max<std::int64_t>(0, saturating_product(pages->second, *page_size));
  auto records = count_query(store, "SELECT COUNT(*) FROM local_records");
  if (!records) return std::unexpected(records.error());
  auto tables = count_query(store, "SELECT COUNT(*) FROM local_tables");
  if (!tables) return std::unexpected(tables.error());
  s.record_count = *records;
  s.table_count = *tables;
  return s;
}

Result<bool> quick_check_ok(WorkspaceStore& store) {
  auto text = store.connection().query_optional_text("PRAGMA quick_check(1)");
  if (!text) return std::unexpected(text.error());
  return text->has_value() && **text == "ok";
}

Result<std::uint64_t> reclaim_free_pages(WorkspaceStore& store, std::uint64_t page_budget) {
  Connection& c = store.connection();
  auto counts = page_counts(c);
  if (!counts) return std::unexpected(counts.error());
  const std::int64_t first_free = counts->first;
  const std::int64_t threshold = std::max<std::int64_t>(2048, counts->second * 10 / 100);
  if (first_free <= threshold) return 0;
  std::uint64_t remaining = std::min(static_cast<std::uint64_t>(first_free), page_budget);
  while (remaining > 0) {
    auto before = page_counts(c);
    if (!before) return std::unexpected(before.error());
    const std::uint64_t step = std::min(remaining, kVacuumStepPages);
    auto vacuum = c.prepare("PRAGMA incremental_vacuum(" + std::to_string(step) + ")");
    if (!vacuum) return std::unexpected(vacuum.error());
    if (auto r = vacuum->run(); !r) return std::unexpected(r.error());
    auto after = page_counts(c);
    if (!after) return std::unexpected(after.error());
    if (after->first >= before->first) break;
    const auto released = static_cast<std::uint64_t>(before->first - after->first);
    if (released >= remaining) break;
    remaining -= released;
  }
  auto last = page_counts(c);
  if (!last) return std::unexpected(last.error());
  return static_cast<std::uint64_t>(std::max<std::int64_t>(0, first_free - last->first));
}

Result<bool> truncate_wal(WorkspaceStore& store) {
  sqlite3* db = store.connection().handle();
  if (sqlite3_busy_timeout(db, 0) != SQLITE_OK) return storage_failed();
  auto busy = store.connection().query_int64("PRAGMA wal_checkpoint(TRUNCATE)");
  if (sqlite3_busy_timeout(db, kBusyTimeoutMs) != SQLITE_OK) return storage_failed();
  if (!busy) return std::unexpected(busy.error());
  return *busy == 0;
}

}  // namespace korvell::storage
