#include "storage/tables/views/view_columns.hpp"

#include <array>
#include <set>

#include "model/attribution/attribution.hpp"
#include "model/identifier.hpp"
#include "platform/crypto/random_bytes.hpp"
#include "platform/encoding/hex.hpp"
#include "platform/json/value.hpp"
#include "platform/json/write.hpp"
#include "storage/database/clock.hpp"
#include "storage/database/ids.hpp"
#include "storage/database/sqlite/sql_steps.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/history/desktop_commit.hpp"
#include "storage/history/sync/sync_operations.hpp"
#include "storage/records/field_rows.hpp"
#include "storage/tables/table_in_workspace.hpp"
#include "storage/tables/views/table_views.hpp"

namespace korvell::storage {

namespace json = platform::json;

namespace {

// "layout_" and the 32 hex digits of a random version-4 UUID.
Result<std::string> new_layout_operation_id() {
  std::array<std::uint8_t, 16> bytes{};
  if (!platform::crypto::fill_random(bytes)) return fail(ModelError::EntropyUnavailable{});
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  return "layout_" + platform::encoding::hex_encode(platform::ByteView(bytes.data(), bytes.size()));
}

const ViewColumn* first_entry(const std::vector<ViewColumn>& layout, std::string_view field_id) {
  for (const auto& column : layout) {
    if (column.field_id == field_id) return &column;
  }
  return nullptr;
}

Result<void> check_layout_entry(WorkspaceStore& store, std::string_view workspace_id, const ViewColumn& column) {
  if (is_blank(column.table_id)) return fail(ModelError::EmptyValue{"table"});
  if (column.field_id.empty()) return fail(ModelError::EmptyValue{"field"});
  if (column.width_px < kMinColumnWidthPx || column.width_px > kMaxColumnWidthPx) return invalid_value("column width");
  return ensure_table_in_workspace(store.connection(), workspace_id, column.table_id);
}

}  // namespace

Result<std::vector<TableMutation>> check_column_layout(const TableSchema& table, const std::vector<ViewColumn>& layout,
                                                       const std::vector<std::string>& order) {
  std::set<std::string_view> field_ids;
  for (const auto& field : table.fields) field_ids.insert(field.id);
  if (order.size() != table.fields.size()) return invalid_value("field order");
  for (const auto& id : order) {
    if (!field_ids.contains(id)) return invalid_value("field order");
  }
  std::vector<TableMutation> changes;
  changes.reserve(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    ViewColumn column{table.id, order[i], static_cast<std::int64_t>(i), kUnlistedColumnWidthPx, true};
    if (const ViewColumn* current = first_entry(layout, order[i])) {
      column.width_px = current->width_px;
      column.visible = current->visible;
    }
    changes.push_back(TableMutation{TableMutation::ColumnLayout{std::move(column)}});
  }
  return changes;
}

Result<bool> view_has_columns(Connection& connection, std::string_view table_id, std::string_view view_id) {
  auto row = query_optional_int(
      connection, "SELECT 1 FROM local_view_columns WHERE table_id = ?1 AND view_id = ?2 LIMIT 1", table_id, view_id);
  if (!row) return std::unexpected(row.error());
  return row->has_value();
}

Result<std::string> view_layout_json(Connection& connection, std::string_view table_id, std::string_view view_id) {
  auto own = view_has_columns(connection, table_id, view_id);
  if (!own) return std::unexpected(own.error());
  std::string source = *own ? std::string(view_id) : default_view_id(table_id);
  auto stmt = connection.cached(
      "SELECT field_id, visible FROM local_view_columns WHERE table_id = ?1 AND view_id = ?2 "
      "ORDER BY position, field_id");
  if (!stmt) return std::unexpected(stmt.error());
  if (auto ok = bind_all(**stmt, table_id, source); !ok) return std::unexpected(ok.error());
  json::Array columns;
  while (true) {
    auto row = (*stmt)->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) break;
    columns.push_back(json::Value(json::Object{{"field_id", json::Value((*stmt)->column_text(0))},
                                               {"hidden", json::Value((*stmt)->column_int64(1) == 0)}}));
  }
  return json::write(json::Value(std::move(columns)));
}

Result<void> insert_view_columns(Connection& connection, std::string_view table_id, std::string_view source_view_id,
                                 std::string_view target_view_id, std::int64_t now_ms) {
  return run_sql(connection,
                 "INSERT INTO local_view_columns (table_id, view_id, field_id, width_px, visible, position, "
                 "updated_at_utc_ms) SELECT table_id, ?3, field_id, width_px, visible, position, ?4 "
                 "FROM local_view_columns WHERE table_id = ?1 AND view_id = ?2",
                 table_id, source_view_id, target_view_id, now_ms);
}

Result<std::string> layout_view_id(WorkspaceStore& store, std::string_view table_id) {
  Connection& c = store.connection();
  auto stored =
      query_optional_string(c, "SELECT value FROM storage_metadata WHERE key = ?1", active_view_key(table_id));
  if (!stored) return std::unexpected(stored.error());
  if (!*stored) return default_view_id(table_id);
  auto view = load_view_row(c, table_id, **stored);
  if (!view) return std::unexpected(view.error());
  return view->id;
}

Result<void> queue_view_sync_operation(WorkspaceStore& store, std::string_view table_id, std::string_view view_id) {
  auto binding = journalled_binding(store);
  if (!binding) return std::unexpected(binding.error());
  if (!*binding) return {};
  Connection& c = store.connection();
  std::string name, filter_json, sort_json;
  {
    auto stmt = c.cached("SELECT name, filter_json, sort_json FROM local_table_views WHERE id = ?1 AND table_id = ?2");
    if (!stmt) return std::unexpected(stmt.error());
    if (auto ok = bind_all(**stmt, view_id, table_id); !ok) return ok;
    auto row = (*stmt)->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) return storage_failed();
    name = (*stmt)->column_text(0);
    filter_json = (*stmt)->column_text(1);
    sort_json = (*stmt)->column_text(2);
  }
  auto layout = view_layout_json(c, table_id, view_id);
  if (!layout) return std::unexpected(layout.error());
  SyncOperationPayload payload{
      SyncOperationPayload::UpsertView{std::string(view_id), name, filter_json, sort_json, std::move(*layout)}};

  std::optional<std::pair<std::string, std::string>> candidate;  // row id, payload text
  {
    auto stmt = c.cached("SELECT id, push_state, payload_json FROM sync_outbox ORDER BY rowid DESC LIMIT 1");
    if (!stmt) return std::unexpected(stmt.error());
    auto row = (*stmt)->step();
    if (!row) return std::unexpected(row.error());
    if (*row && (*stmt)->column_text(1) == "pending") {
      candidate.emplace((*stmt)->column_text(0), (*stmt)->column_text(2));
    }
  }
  if (candidate) {
    auto pending = decode_sync_operation(candidate->second);
    if (!pending) return std::unexpected(pending.error());
    const auto* pending_view = std::get_if<SyncOperationPayload::UpsertView>(&pending->payload.kind);
    if (pending_view != nullptr && pending_view->view_id == view_id && !pending->commit_id &&
        pending->id == candidate->first) {
      pending->payload = std::move(payload);
      if (auto ok = check_sync_operation(store, *pending); !ok) return ok;
      auto text = sync_operation_json(*pending);
      if (!text) return std::unexpected(text.error());
      return run_sql(c, "UPDATE sync_outbox SET payload_json = ?1 WHERE id = ?2 AND push_state = 'pending'", *text,
                     candidate->first);
    }
  }
  SyncOperation op;
  auto id = new_layout_operation_id();
  if (!id) return std::unexpected(id.error());
  op.id = *id;
  op.idempotency_key = op.id;
  op.actor_id = model::current_attribution().actor;
  auto parent = latest_sync_operation_id(store);
  if (!parent) return std::unexpected(parent.error());
  op.parent_commit_id = *parent;
  auto now = now_utc_ms();
  if (!now) return std::unexpected(now.error());
  op.created_at_utc_ms = *now;
  op.workspace_id = (*binding)->workspace_id;
  op.table_id = std::string(table_id);
  op.payload = std::move(payload);
  return enqueue_sync_operations(store, {op}, op.id, **binding);
}

Result<void> update_view_columns(WorkspaceStore& store, std::string_view workspace_id,
                                 const std::vector<TableMutation>& changes) {
  if (is_blank(workspace_id)) return fail(ModelError::EmptyValue{"project"});
  if (changes.empty()) return invalid_value("table mutation");
  std::vector<const ViewColumn*> columns;
  for (const auto& change : changes) {
    const auto* layout = std::get_if<TableMutation::ColumnLayout>(&change.change);
    if (layout == nullptr) return invalid_value("table mutation");
    columns.push_back(&layout->column);
  }
  for (const ViewColumn* column : columns) {
    if (auto ok = check_layout_entry(store, workspace_id, *column); !ok) return ok;
  }
  auto now = now_utc_ms();
  if (!now) return std::unexpected(now.error());
  Connection& c = store.connection();
  auto tx = WriteTransaction::begin(c);
  if (!tx) return std::unexpected(tx.error());
  for (const ViewColumn* column : columns) {
    const std::string& table = column->table_id;
    auto view = layout_view_id(store, table);
    if (!view) return std::unexpected(view.error());
    auto before = view_layout_json(c, table, *view);
    if (!before) return std::unexpected(before.error());
    if (*view != default_view_id(table)) {
      auto own = view_has_columns(c, table, *view);
      if (!own) return std::unexpected(own.error());
      if (!*own) {
        if (auto ok = insert_view_columns(c, table, default_view_id(table), *view, *now); !ok) return ok;
      }
    }
    if (auto ok = run_sql(c,
                          "INSERT INTO local_view_columns (table_id, view_id, field_id, width_px, visible, position, "
                          "updated_at_utc_ms) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) "
                          "ON CONFLICT(table_id, view_id, field_id) DO UPDATE SET width_px = excluded.width_px, "
                          "visible = excluded.visible, position = excluded.position, "
                          "updated_at_utc_ms = excluded.updated_at_utc_ms",
                          table, *view, column->field_id, static_cast<std::int64_t>(column->width_px),
                          static_cast<std::int64_t>(column->visible ? 1 : 0), column->position, *now);
        !ok) {
      return ok;
    }
    auto after = view_layout_json(c, table, *view);
    if (!after) return std::unexpected(after.error());
    if (*after != *before) {
      if (auto ok = queue_view_sync_operation(store, table, *view); !ok) return ok;
    }
  }
  return tx->commit();
}

std::vector<std::string> retain_listed_ids(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::set<std::string_view> listed(b.begin(), b.end());
  std::vector<std::string> kept;
  for (const auto& id : a) {
    if (listed.contains(id)) kept.push_back(id);
  }
  return kept;
}

Result<void> record_waterfall_reorder(WorkspaceStore& store, std::string_view table_id, std::string_view field_id,
                                      std::string_view commit_id) {
  if (!model::is_valid_identifier(commit_id)) return invalid_value("commit");
  if (!model::is_valid_identifier(table_id)) return invalid_value("table");
  if (!model::is_valid_identifier(field_id)) return invalid_value("field");
  std::string key = std::string(kWaterfallReorderKeyPrefix) + std::string(table_id) + ":" + std::string(field_id);
  return run_sql(store.connection(),
                 "INSERT INTO storage_metadata (key, value) VALUES (?1, ?2) "
                 "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                 key, commit_id);
}

}  // namespace korvell::storage
