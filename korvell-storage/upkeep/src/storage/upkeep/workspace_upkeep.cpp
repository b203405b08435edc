#include "storage/upkeep/workspace_upkeep.hpp"

#include <sqlite3.h>

#include "formula/catalogue.hpp"
#include "formula/parser.hpp"
#include "model/attribution/attribution.hpp"
#include "model/identifier.hpp"
#include "platform/compression/zstd_codec.hpp"
#include "platform/crypto/blake3_hash.hpp"
#include "platform/encoding/hex.hpp"
#include "platform/json/value.hpp"
#include "platform/json/write.hpp"
#include "storage/agents/agent_chat_records.hpp"
#include "storage/agents/agent_host_services.hpp"
#include "storage/database/database_health.hpp"
#include "storage/database/sqlite/sql_steps.hpp"
#include "storage/database/usage_events.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/records/table_schema.hpp"
#include "storage/tables/search/search_scope.hpp"
#include "storage/upkeep/history_retention.hpp"

namespace korvell::storage {

namespace {

constexpr std::string_view kPurgeCandidates = R"sql(
WITH sizes AS (
  SELECT x.thread_id AS id, x.trashed_at_utc_ms AS trashed_at,
         (SELECT COALESCE(SUM(length(CAST(e.content_json AS BLOB))), 0)
          FROM agent_events e WHERE e.thread_id = x.thread_id) AS bytes
  FROM agent_thread_trash x JOIN agent_threads t ON t.id = x.thread_id
  WHERE t.workspace_id = ?1),
running AS (
  SELECT id, trashed_at,
         SUM(bytes) OVER (ORDER BY trashed_at DESC, id DESC
                          ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW) AS kept
  FROM sizes)
SELECT id FROM running WHERE trashed_at < ?2 OR kept > ?3 ORDER BY trashed_at, id LIMIT ?4
)sql";

// Old enough, not trashed, no recent event.
constexpr std::string_view kIdleThread =
    "t.updated_at_utc_ms < ?1 "
    "AND NOT EXISTS(SELECT 1 FROM agent_thread_trash x WHERE x.thread_id = t.id) "
    "AND NOT EXISTS(SELECT 1 FROM agent_events e WHERE e.thread_id = t.id AND e.created_at_utc_ms >= ?1)";

// A bulky text event older than the thread's 200 newest (?2 the thread id).
constexpr std::string_view kCompressibleEvent =
    "e.kind IN ('text', 'tool') AND typeof(e.content_json) = 'text' "
    "AND length(CAST(e.content_json AS BLOB)) >= 1024 "
    "AND e.seq < (SELECT n.seq FROM agent_events n WHERE n.thread_id = e.thread_id "
    "ORDER BY n.seq DESC LIMIT 1 OFFSET 199)";

constexpr std::string_view kMarkedCellsFrom = R"sql(
WITH ids(id) AS (SELECT value FROM json_each(?1)),
cells AS (
  SELECT ids.id AS id, CAST(d.fields ->> s.path AS TEXT) AS t
  FROM ids JOIN local_record_data d ON d.rowid = )sql";
constexpr std::string_view kMarkedCellsSlot = R"sql(
  JOIN local_search_field_slots s ON s.table_id = d.table_id AND s.slot = )sql";
constexpr std::string_view kMarkedCellsRest = R"sql(
  WHERE (d.fields ->> s.path) IS NOT NULL),
marked AS (
  SELECT id,
    CASE WHEN EXISTS(SELECT 1 FROM local_search_uncapped u WHERE u.id = cells.id) THEN t
         WHEN EXISTS(SELECT 1 FROM local_search_unskipped k WHERE k.id = cells.id) THEN substr(t, 1, 2048)
         WHEN length(CAST(t AS BLOB)) > 512 AND substr(t, 1, 1) IN ('{', '[') AND json_valid(t) THEN NULL
         ELSE substr(t, 1, 2048) END AS old,
    CASE WHEN length(CAST(t AS BLOB)) > 512 AND substr(t, 1, 1) IN ('{', '[') AND json_valid(t) THEN NULL
         ELSE substr(t, 1, 2048) END AS new
  FROM cells)
)sql";

std::string marked_cells_sql() {
  return std::string(kMarkedCellsFrom) + search::cell_data_rowid_sql("ids.id") + std::string(kMarkedCellsSlot) +
         search::cell_slot_sql("ids.id") + std::string(kMarkedCellsRest);
}

Result<std::int64_t> now_ms(const UpkeepEnvironment& env) {
  auto since = env.wall_clock().time_since_epoch();
  if (since.count() < 0) return invalid_value("system clock before unix epoch");
  return std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
}

Result<void> purge_trash(WorkspaceStore& store, std::int64_t cutoff, const ChatPurgeAudit& audit) {
  if (!model::is_valid_identifier(store.workspace_id())) return invalid_value("workspace");
  return store.write([&]() -> Result<void> {
    auto stmt = store.connection().prepare(kPurgeCandidates);
    if (!stmt) return std::unexpected(stmt.error());
    if (!stmt->bind(1, std::string_view(store.workspace_id())) || !stmt->bind(2, cutoff) ||
        !stmt->bind(3, kTrashBudgetBytes) || !stmt->bind(4, kTrashPurgeLimit)) {
      return storage_failed();
    }
    auto ids = first_column_texts(*stmt);
    if (!ids) return std::unexpected(ids.error());
    if (ids->empty()) return {};
    return purge_trashed_threads(store.connection(), *ids, audit);
  });
}

// One thread's compression in its own transaction; the uncompressed bytes
// taken and whether any event was compressed.
Result<std::pair<std::int64_t, bool>> compress_thread(WorkspaceStore& store, const std::string& thread_id,
                                                      std::int64_t cutoff, std::int64_t remaining_budget) {
  Connection& c = store.connection();
  return store.write([&]() -> Result<std::pair<std::int64_t, bool>> {
    auto still =
        c.prepare("SELECT EXISTS(SELECT 1 FROM agent_threads t WHERE t.id = ?2 AND " + std::string(kIdleThread) + ")");
    if (!still) return std::unexpected(still.error());
    if (!still->bind(1, cutoff) || !still->bind(2, std::string_view(thread_id))) return storage_failed();
    auto row = still->step();
    if (!row || !*row) return storage_failed();
    if (still->column_int64(0) == 0) return std::pair<std::int64_t, bool>{0, false};
    auto open = has_open_turn(c, thread_id);
    if (!open) return std::unexpected(open.error());
    if (*open) return std::pair<std::int64_t, bool>{0, false};

    auto events = c.prepare("SELECT e.id, e.content_json FROM agent_events e WHERE e.thread_id = ?1 AND " +
                            std::string(kCompressibleEvent) + " ORDER BY e.seq LIMIT ?2");
    if (!events) return std::unexpected(events.error());
    if (!events->bind(1, std::string_view(thread_id)) || !events->bind(2, kEventsPerThread)) return storage_failed();
    std::vector<std::pair<std::string, std::string>> selected;
    while (true) {
      auto next = events->step();
      if (!next) return std::unexpected(next.error());
      if (!*next) break;
      selected.emplace_back(events->column_text(0), events->column_text(1));
    }
    struct Done {
      std::string id;
      std::string digest;
      std::string text;
    };
    std::vector<Done> done;
    std::int64_t taken = 0;
    for (auto& [id, text] : selected) {
      if (taken >= remaining_budget) break;
      auto frame = platform::compression::zstd_compress(platform::as_bytes(text), kEventCompressionLevel);
      if (!frame) return storage_failed();
      if (frame->size() > kMaxEventContentBytes) continue;
      auto update =
          c.cached("UPDATE agent_events SET content_json = ?1 WHERE id = ?2 AND thread_id = ?3 AND content_json = ?4");
      if (!update) return std::unexpected(update.error());
      if (!(*update)->bind_blob(1, *frame) || !(*update)->bind(2, std::string_view(id)) ||
          !(*update)->bind(3, std::string_view(thread_id)) || !(*update)->bind(4, std::string_view(text))) {
        return storage_failed();
      }
      const auto before = c.total_changes();
      if (auto r = (*update)->run(); !r) return std::unexpected(r.error());
      if (c.total_changes() - before != 1) return storage_failed();
      taken += static_cast<std::int64_t>(text.size());
      done.push_back(Done{id, content_digest(text), std::move(text)});
    }
    for (const auto& d : done) {
      auto back = read_event_content(c, d.id, thread_id);
      if (!back || content_digest(*back) != d.digest || *back != d.text) return storage_failed();
    }
    return std::pair<std::int64_t, bool>{taken, !done.empty()};
  });
}

void compress_idle_chats(WorkspaceStore& store, std::int64_t cutoff, const UpkeepEnvironment& env) {
  const auto t0 = env.monotonic_clock();
  auto candidates_stmt =
      store.connection().prepare("SELECT t.id FROM agent_threads t WHERE " + std::string(kIdleThread) +
                                 " AND EXISTS(SELECT 1 FROM agent_events e WHERE e.thread_id = t.id "
                                 "AND " +
                                 std::string(kCompressibleEvent) + ") ORDER BY t.updated_at_utc_ms, t.id");
  if (!candidates_stmt || !candidates_stmt->bind(1, cutoff)) return;
  auto candidates = first_column_texts(*candidates_stmt);
  if (!candidates) return;
  std::int64_t bytes = 0;
  int threads = 0;
  for (const auto& thread_id : *candidates) {
    if (bytes >= kCompressionByteBudget || threads >= kCompressedThreadsPerPass) break;
    if (env.monotonic_clock() - t0 >= kCompressionTimeBudget) break;
    auto outcome = compress_thread(store, thread_id, cutoff, kCompressionByteBudget - bytes);
    if (!outcome) continue;
    bytes += outcome->first;
    if (outcome->second) ++threads;
  }
}

Result<void> reindex_search_cells(WorkspaceStore& store) {
  return store.write([&]() -> Result<void> {
    Connection& c = store.connection();
    auto ids_stmt = c.prepare(
        "SELECT id FROM (SELECT id FROM local_search_uncapped UNION SELECT id FROM local_search_unskipped) "
        "ORDER BY id LIMIT ?1");
    if (!ids_stmt || !ids_stmt->bind(1, kSearchReindexBatch)) return storage_failed();
    platform::json::Array ids;
    while (true) {
      auto row = ids_stmt->step();
      if (!row) return std::unexpected(row.error());
      if (!*row) break;
      ids.push_back(ids_stmt->column_int64(0));
    }
    if (ids.empty()) return {};
    const std::string batch = platform::json::write(platform::json::Value(std::move(ids)));
    const std::string statements[] = {
        marked_cells_sql() +
            "INSERT INTO local_search_cells_fts(local_search_cells_fts, rowid, v) "
            "SELECT 'delete', id, old || char(31, 31) FROM marked WHERE old IS NOT NULL",
        marked_cells_sql() +
            "INSERT INTO local_search_cells_fts(rowid, v) SELECT id, new || char(31, 31) FROM marked "
            "WHERE new IS NOT NULL",
        "DELETE FROM local_search_uncapped WHERE id IN (SELECT value FROM json_each(?1))",
        "DELETE FROM local_search_unskipped WHERE id IN (SELECT value FROM json_each(?1))"};
    for (const auto& sql : statements) {
      auto stmt = c.prepare(sql);
      if (!stmt) return std::unexpected(stmt.error());
      if (!stmt->bind(1, std::string_view(batch))) return storage_failed();
      if (auto r = stmt->run(); !r) return r;
    }
    return {};
  });
}

std::uint32_t result_kind_flags(const formula::FormulaExpr& expr) {
  auto flag = [](formula::FormulaResultKind kind) -> std::uint32_t {
    switch (kind) {
      case formula::FormulaResultKind::Boolean:
        return 1;
      case formula::FormulaResultKind::Number:
        return 2;
      case formula::FormulaResultKind::Text:
        return 4;
      case formula::FormulaResultKind::Date:
        return 8;
      default:
        return 16;
    }
  };
  std::uint32_t flags = 0;
  if (expr.kind == formula::ExprNodeKind::Call && expr.function != nullptr) flags |= flag(expr.function->result_kind);
  if (expr.kind == formula::ExprNodeKind::If) {
    if (const auto* spec = formula::find_formula_function("IF")) flags |= flag(spec->result_kind);
  }
  for (const auto& child : expr.children) flags |= result_kind_flags(child);
  return flags;
}

void send_formula_report(WorkspaceStore& store) {
  auto tables = load_workspace_tables(store, store.workspace_id());
  if (!tables) return;
  std::uint64_t formulas = 0;
  std::uint64_t errors = 0;
  std::uint32_t kinds = 0;
  for (const auto& table : *tables) {
    for (const auto& field : table.fields) {
      const auto* f = field.type.get_if<model::FieldType::Formula>();
      if (f == nullptr) continue;
      ++formulas;
      auto parsed = formula::parse_formula(f->definition.expression);
      if (!parsed) {
        ++errors;
        continue;
      }
      kinds |= result_kind_flags(*parsed);
    }
  }
  auto yes = [&](std::uint32_t bit) { return std::string((kinds & bit) != 0 ? "true" : "false"); };
  track_usage_event(UsageEvent{"formula_evaluated",
                               {{"formulas", std::string(usage_count_bucket(formulas))},
                                {"errors", std::string(usage_count_bucket(errors))},
                                {"kind_boolean", yes(1)},
                                {"kind_number", yes(2)},
                                {"kind_text", yes(4)},
                                {"kind_date", yes(8)},
                                {"kind_any", yes(16)}}});
}

std::string outbox_age(WorkspaceStore& store, const UpkeepEnvironment& env) {
  auto oldest =
      store.connection().prepare("SELECT MIN(created_at_utc_ms) FROM sync_outbox WHERE push_state = 'pending'");
  if (!oldest) return "unknown";
  auto row = oldest->step();
  if (!row || !*row) return "unknown";
  if (oldest->is_null(0)) return "none";
  auto now = now_ms(env);
  if (!now) return "unknown";
  const std::int64_t age = *now - oldest->column_int64(0);
  if (age < 3600000) return "under_1h";
  if (age >= 86400000) return "over_1d";
  return "under_1d";
}

void send_storage_report(WorkspaceStore& store, const UpkeepEnvironment& env) {
  auto stats = collect_storage_stats(store);
  if (!stats) return;
  auto n = [](std::int64_t v) { return std::to_string(v); };
  track_usage_event(UsageEvent{"desktop_storage_daily",
                               {{"outbox_age", outbox_age(store, env)},
                                {"db_bytes", n(stats->db_bytes)},
                                {"wal_bytes", n(stats->wal_bytes)},
                                {"free_bytes", n(stats->free_bytes)},
                                {"history_bytes", n(stats->history_bytes)},
                                {"search_index_bytes", n(stats->search_index_bytes)},
                                {"agent_events_bytes", n(stats->agent_events_bytes)},
                                {"idempotency_bytes", n(stats->idempotency_bytes)},
                                {"rows", n(stats->record_count)},
                                {"tables", n(stats->table_count)}}});
}

void run_locked_tasks(WorkspaceStore& store, const std::optional<HistoryRetentionPolicy>& retention,
                      const UpkeepEnvironment& env) {
  if (retention) (void)apply_history_retention(store, *retention);
  if (auto now = now_ms(env)) {
    const std::int64_t cutoff = *now - kAgentChatAgeLimitMs;
    const std::string actor = env.actor_id ? env.actor_id() : model::current_attribution().actor;
    (void)purge_trash(store, cutoff, chat_purge_audit_event(actor, store.workspace_id(), *now));
    // A transaction left open would make every later write join it.
    if (!store.connection().in_transaction()) compress_idle_chats(store, cutoff, env);
  }
  (void)reclaim_free_pages(store, kUpkeepReclaimPages);
  (void)truncate_wal(store);
  (void)reindex_search_cells(store);
  if (env.daily_report_due && env.daily_report_due()) {
    send_formula_report(store);
    send_storage_report(store, env);
  }
}

}  // namespace

std::string_view usage_count_bucket(std::uint64_t count) {
  if (count == 0) return "0";
  if (count <= 10) return "1-10";
  if (count <= 100) return "11-100";
  if (count <= 1000) return "101-1k";
  if (count <= 10000) return "1k-10k";
  if (count <= 100000) return "10k-100k";
  return "100k+";
}

std::string content_digest(std::string_view text) {
  auto digest = platform::crypto::blake3(platform::as_bytes(text));
  return "blake3_" + platform::encoding::hex_encode(digest);
}

void run_workspace_upkeep(WorkspaceStoreLock& store, const std::filesystem::path& data_folder,
                          const std::optional<HistoryRetentionPolicy>& retention,
                          const UpkeepEnvironment& environment) {
  if (agent_install_sweep_due(data_folder, environment.wall_clock())) sweep_agent_installs(data_folder);
  (void)store.try_with([&](WorkspaceStore& locked) {
    run_locked_tasks(locked, retention, environment);
    return true;
  });
}

UpkeepPass workspace_upkeep_pass(UpkeepEnvironment environment) {
  return [environment = std::move(environment)](WorkspaceStoreLock& store, const std::filesystem::path& data_folder,
                                                const std::optional<HistoryRetentionPolicy>& retention) {
    run_workspace_upkeep(store, data_folder, retention, environment);
  };
}

}  // namespace korvell::storage
