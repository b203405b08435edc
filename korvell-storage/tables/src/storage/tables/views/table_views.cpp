#include "storage/tables/views/table_views.hpp"

#include <unistd.h>

#include <atomic>
#include <set>

#include <fmt/format.h>

#include "platform/json/read.hpp"
#include "platform/json/value.hpp"
#include "platform/unicode/properties.hpp"
#include "platform/unicode/utf8.hpp"
#include "storage/database/clock.hpp"
#include "storage/database/ids.hpp"
#include "storage/database/sqlite/sql_steps.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/history/change.hpp"
#include "storage/history/desktop_commit.hpp"
#include "storage/history/sync/sync_operations.hpp"
#include "storage/records/field_rows.hpp"
#include "storage/tables/table_creation.hpp"
#include "storage/tables/table_in_workspace.hpp"

namespace korvell::storage {

namespace json = platform::json;

namespace {

std::atomic<std::uint64_t> g_view_id_counter{0};

}  // namespace

TableViewDef view_from_row(const Statement& s) {
  TableViewDef view;
  view.id = s.column_text(0);
  view.table_id = s.column_text(1);
  view.name = s.column_text(2);
  view.is_default = s.column_int64(3) == 1;
  view.filter_json = s.column_text(4);
  view.sort_json = s.column_text(5);
  view.created_at_utc_ms = s.column_int64(6);
  view.updated_at_utc_ms = s.column_int64(7);
  return view;
}

std::string active_view_key(std::string_view table_id) {
  return std::string(kActiveViewKeyPrefix) + std::string(table_id);
}
std::string view_order_key(std::string_view table_id) {
  return std::string(kViewOrderKeyPrefix) + std::string(table_id);
}

std::string new_view_id(std::int64_t created_ms) {
  std::uint64_t n = g_view_id_counter.fetch_add(1, std::memory_order_relaxed);
  return fmt::format("view_{}_{}_{}", created_ms, static_cast<std::int64_t>(::getpid()), n);
}

Result<std::string> validate_view_name(std::string_view name) {
  std::string trimmed = trim_text(name);
  std::size_t chars = 0;
  for (const auto& scalar : platform::unicode::Utf8Scalars(trimmed)) {
    ++chars;
    if (platform::unicode::is_control(scalar.value)) return invalid_value("view name");
  }
  if (chars == 0 || chars > kMaxViewNameChars) return invalid_value("view name");
  return trimmed;
}

Result<TableViewDef> load_view_row(Connection& connection, std::string_view table_id, std::string_view view_id) {
  auto stmt = connection.cached(std::string(kViewRowSelect) + "WHERE id = ?1 AND table_id = ?2");
  if (!stmt) return std::unexpected(stmt.error());
  if (auto ok = bind_all(**stmt, view_id, table_id); !ok) return std::unexpected(ok.error());
  auto row = (*stmt)->step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return invalid_value("view");
  return view_from_row(**stmt);
}

Result<TableViewDef> load_editable_view(Connection& connection, std::string_view table_id, std::string_view view_id) {
  auto view = load_view_row(connection, table_id, view_id);
  if (!view) return view;
  if (view->is_default) return invalid_value("view");
  return view;
}

Result<void> ensure_view_name_free(Connection& connection, std::string_view table_id, std::string_view name) {
  auto taken = query_optional_int(connection, "SELECT 1 FROM local_table_views WHERE table_id = ?1 AND name = ?2",
                                  table_id, name);
  if (!taken) return std::unexpected(taken.error());
  if (*taken) return invalid_value("view name");
  return {};
}

Result<void> set_active_view_in_tx(Connection& connection, std::string_view table_id, std::string_view view_id) {
  return run_sql(connection,
                 "INSERT INTO storage_metadata (key, value) VALUES (?1, ?2) "
                 "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                 active_view_key(table_id), view_id);
}

namespace {

// The write phase of a view command (the change protocol's `write_change`),
// after the table's checks; the default view is made first when missing.
Result<void> write_view_change(WorkspaceStore& store, std::string_view workspace_id, std::string_view table_id,
                               std::int64_t now_ms, const CommitRecord& commit, const ChangeWrite& body) {
  if (is_blank(workspace_id)) return fail(ModelError::EmptyValue{"project"});
  if (is_blank(table_id)) return fail(ModelError::EmptyValue{"table"});
  if (auto ok = ensure_table_in_workspace(store.connection(), workspace_id, table_id); !ok) return ok;
  return write_change(store, workspace_id, commit, [&](Change& change) -> Result<void> {
    if (auto ok = ensure_default_view(change.connection(), table_id, now_ms); !ok) return ok;
    return body(change);
  });
}

}  // namespace

Result<TableViewDef> insert_view_row(Connection& connection, std::string_view table_id, std::string_view name,
                                     std::string_view filter_json, std::string_view sort_json, std::int64_t now_ms) {
  auto count = query_int(connection, "SELECT COUNT(*) FROM local_table_views WHERE table_id = ?1", table_id);
  if (!count) return std::unexpected(count.error());
  if (*count >= static_cast<std::int64_t>(kMaxViewsPerTable)) return invalid_value("view count");
  if (auto ok = ensure_view_name_free(connection, table_id, name); !ok) return std::unexpected(ok.error());
  TableViewDef view{new_view_id(now_ms),
                    std::string(table_id),
                    std::string(name),
                    false,
                    std::string(filter_json),
                    std::string(sort_json),
                    now_ms,
                    now_ms};
  if (auto ok = run_sql(connection,
                        "INSERT INTO local_table_views (id, table_id, name, is_default, filter_json, sort_json, "
                        "created_at_utc_ms, updated_at_utc_ms) VALUES (?1, ?2, ?3, 0, ?4, ?5, ?6, ?6)",
                        view.id, view.table_id, view.name, view.filter_json, view.sort_json, now_ms);
      !ok) {
    return std::unexpected(ok.error());
  }
  return view;
}

Result<void> queue_view_upsert_op(WorkspaceStore& store, const CommitRecord& commit, std::string_view table_id,
                                  std::string_view view_id, std::string_view name, std::string_view filter_json,
                                  std::string_view sort_json) {
  std::vector<SyncOperationPayload> payloads{SyncOperationPayload{SyncOperationPayload::UpsertView{
      std::string(view_id), std::string(name), std::string(filter_json), std::string(sort_json), "{}"}}};
  return queue_sync_payloads(store, commit, std::string(table_id), std::move(payloads));
}

Result<void> queue_view_delete_op(WorkspaceStore& store, const CommitRecord& commit, std::string_view table_id,
                                  std::string_view view_id) {
  std::vector<SyncOperationPayload> payloads{
      SyncOperationPayload{SyncOperationPayload::DeleteView{std::string(view_id)}}};
  return queue_sync_payloads(store, commit, std::string(table_id), std::move(payloads));
}

Result<TableViewDef> create_view(WorkspaceStore& store, std::string_view workspace_id, std::string_view table_id,
                                 std::string_view name, const CommitRecord& commit) {
  auto trimmed = validate_view_name(name);
  if (!trimmed) return std::unexpected(trimmed.error());
  auto now = now_utc_ms();
  if (!now) return std::unexpected(now.error());
  TableViewDef view;
  auto written = write_view_change(store, workspace_id, table_id, *now, commit, [&](Change& change) -> Result<void> {
    Connection& c = change.connection();
    auto inserted = insert_view_row(c, table_id, *trimmed, kEmptyViewFilterJson, kEmptyViewSortJson, *now);
    if (!inserted) return std::unexpected(inserted.error());
    view = std::move(*inserted);
    if (auto ok = set_active_view_in_tx(c, table_id, view.id); !ok) return ok;
    change.queue_sync([&] {
      return queue_view_upsert_op(store, commit, table_id, view.id, view.name, view.filter_json, view.sort_json);
    });
    return {};
  });
  if (!written) return std::unexpected(written.error());
  return view;
}

Result<TableViewDef> rename_view(WorkspaceStore& store, std::string_view workspace_id, std::string_view table_id,
                                 std::string_view view_id, std::string_view new_name, const CommitRecord& commit) {
  auto trimmed = validate_view_name(new_name);
  if (!trimmed) return std::unexpected(trimmed.error());
  auto now = now_utc_ms();
  if (!now) return std::unexpected(now.error());
  TableViewDef view;
  auto written = write_view_change(store, workspace_id, table_id, *now, commit, [&](Change& change) -> Result<void> {
    Connection& c = change.connection();
    auto loaded = load_editable_view(c, table_id, view_id);
    if (!loaded) return std::unexpected(loaded.error());
    view = std::move(*loaded);
    if (auto ok = ensure_view_name_free(c, table_id, *trimmed); !ok) return ok;
    if (auto ok = run_sql(c, "UPDATE local_table_views SET name = ?1, updated_at_utc_ms = ?2 WHERE id = ?3", *trimmed,
                          *now, view.id);
        !ok) {
      return ok;
    }
    change.queue_sync([&] {
      return queue_view_upsert_op(store, commit, table_id, view.id, *trimmed, view.filter_json, view.sort_json);
    });
    return {};
  });
  if (!written) return std::unexpected(written.error());
  view.name = *trimmed;
  view.updated_at_utc_ms = *now;
  return view;
}

Result<void> delete_view(WorkspaceStore& store, std::string_view workspace_id, std::string_view table_id,
                         std::string_view view_id, const CommitRecord& commit) {
  auto now = now_utc_ms();
  if (!now) return std::unexpected(now.error());
  return write_view_change(store, workspace_id, table_id, *now, commit, [&](Change& change) -> Result<void> {
    Connection& c = change.connection();
    auto view = load_editable_view(c, table_id, view_id);
    if (!view) return std::unexpected(view.error());
    if (auto ok = run_sql(c, "DELETE FROM local_table_views WHERE id = ?1", view->id); !ok) return ok;
    if (auto ok = run_sql(c, "DELETE FROM local_view_columns WHERE table_id = ?1 AND view_id = ?2", table_id, view->id);
        !ok) {
      return ok;
    }
    if (auto ok = run_sql(c, "DELETE FROM storage_metadata WHERE key = ?1 AND value = ?2", active_view_key(table_id),
                          view->id);
        !ok) {
      return ok;
    }
    std::string deleted_id = view->id;
    change.queue_sync(
        [&store, &commit, table_id, deleted_id] { return queue_view_delete_op(store, commit, table_id, deleted_id); });
    return {};
  });
}

Result<void> ensure_default_view_tx(WorkspaceStore& store, std::string_view table_id) {
  if (is_blank(table_id)) return fail(ModelError::EmptyValue{"table"});
  auto now = now_utc_ms();
  if (!now) return std::unexpected(now.error());
  Connection& c = store.connection();
  auto tx = WriteTransaction::begin(c);
  if (!tx) return std::unexpected(tx.error());
  auto exists = query_optional_int(c, "SELECT 1 FROM local_tables WHERE id = ?1", table_id);
  if (!exists) return std::unexpected(exists.error());
  if (!*exists) return invalid_value("table");
  if (auto ok = ensure_default_view(c, table_id, *now); !ok) return ok;
  return tx->commit();
}

Result<std::vector<TableViewDef>> list_table_views(WorkspaceStore& store, std::string_view table_id) {
  if (is_blank(table_id)) return fail(ModelError::EmptyValue{"table"});
  Connection& c = store.connection();
  std::vector<TableViewDef> plain;
  {
    auto stmt = c.cached(std::string(kViewRowSelect) +
                         "WHERE table_id = ?1 ORDER BY is_default DESC, created_at_utc_ms ASC, id ASC");
    if (!stmt) return std::unexpected(stmt.error());
    if (auto ok = (*stmt)->bind(1, table_id); !ok) return std::unexpected(ok.error());
    while (true) {
      auto row = (*stmt)->step();
      if (!row) return std::unexpected(row.error());
      if (!*row) break;
      plain.push_back(view_from_row(**stmt));
    }
  }
  auto order_text =
      query_optional_string(c, "SELECT value FROM storage_metadata WHERE key = ?1", view_order_key(table_id));
  if (!order_text) return std::unexpected(order_text.error());
  if (!*order_text) return plain;
  auto order = json::parse(**order_text);
  if (!order || !order->is_array()) return plain;
  for (const auto& entry : order->as_array()) {
    if (!entry.is_string()) return plain;
  }
  std::vector<TableViewDef> ordered;
  std::vector<bool> taken(plain.size(), false);
  for (const auto& entry : order->as_array()) {
    for (std::size_t i = 0; i < plain.size(); ++i) {
      if (!taken[i] && plain[i].id == entry.as_string()) {
        taken[i] = true;
        ordered.push_back(plain[i]);
        break;
      }
    }
  }
  for (std::size_t i = 0; i < plain.size(); ++i) {
    if (!taken[i]) ordered.push_back(std::move(plain[i]));
  }
  return ordered;
}

}  // namespace korvell::storage
