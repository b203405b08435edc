#include "storage/commits/sync_operations.hpp"

#include <fmt/format.h>

#include "json/read.hpp"
#include "json/value.hpp"
#include "json/write.hpp"
#include "storage/json_forms/field_type_json.hpp"
#include "storage/json_forms/table_dedupe_json.hpp"
#include "storage/tables/ids.hpp"
#include "storage/workspace_store.hpp"

namespace korvell::storage {

namespace json = platform::json;

namespace {

template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};

SyncOperation base_operation(std::string_view workspace_id, const CommitRecord& commit, std::string_view table_id,
                             SyncOperationPayload payload) {
  SyncOperation op;
  op.id = commit.id + "_op0";
  op.idempotency_key = op.id;
  op.workspace_id = std::string(workspace_id);
  op.actor_id = commit.actor_id;
  op.table_id = std::string(table_id);
  op.parent_commit_id = commit.parent_id;
  op.created_at_utc_ms = commit.created_at_utc_ms;
  op.payload = std::move(payload);
  return op;
}

Result<json::Value> payload_value(const SyncOperationPayload& payload) {
  using P = SyncOperationPayload;
  return std::visit(
      Overloaded{
          [](const P::UpsertTable& p) -> Result<json::Value> {
            json::Object o{{"kind", json::Value("upsert_table")},
                           {"table_id", json::Value(p.table_id)},
                           {"name", json::Value(p.name)}};
            if (p.dedupe) o.append("dedupe", json_forms::table_dedupe_to_value(*p.dedupe));
            return json::Value(std::move(o));
          },
          [](const P::DeleteTable& p) -> Result<json::Value> {
            return json::Value(
                json::Object{{"kind", json::Value("delete_table")}, {"table_id", json::Value(p.table_id)}});
          },
          [](const P::UpsertField& p) -> Result<json::Value> {
            auto type = json_forms::field_type_to_value(p.field.type);
            if (!type) return storage_failed();
            return json::Value(json::Object{{"kind", json::Value("upsert_field")},
                                            {"table_id", json::Value(p.table_id)},
                                            {"field_id", json::Value(p.field.id)},
                                            {"key", json::Value(p.field.key)},
                                            {"label", json::Value(p.field.label)},
                                            {"field_type", std::move(*type)},
                                            {"position", json::Value(p.position)}});
          },
          [](const P::UpsertCells& p) -> Result<json::Value> {
            json::Object cells;
            for (const auto& [field_id, value] : p.cells) cells.append(field_id, model::cell_value_to_tagged_json(value));
            return json::Value(json::Object{{"kind", json::Value("upsert_cells")},
                                            {"table_id", json::Value(p.table_id)},
                                            {"record_id", json::Value(p.record_id)},
                                            {"cells", json::Value(std::move(cells))}});
          },
          [](const P::DeleteRecords& p) -> Result<json::Value> {
            json::Array ids;
            for (const auto& id : p.record_ids) ids.push_back(json::Value(id));
            return json::Value(json::Object{{"kind", json::Value("delete_records")},
                                            {"table_id", json::Value(p.table_id)},
                                            {"record_ids", json::Value(std::move(ids))}});
          },
      },
      payload.kind);
}

json::Value optional_text(const std::optional<std::string>& text) {
  return text ? json::Value(*text) : json::Value(nullptr);
}

}  // namespace

std::string_view sync_payload_kind(const SyncOperationPayload& payload) {
  static constexpr std::string_view kNames[] = {"upsert_table", "delete_table", "upsert_field", "upsert_cells",
                                                "delete_records"};
  return kNames[payload.kind.index()];
}

Result<std::string> sync_operation_json(const SyncOperation& op) {
  auto payload = payload_value(op.payload);
  if (!payload) return std::unexpected(payload.error());
  return json::write(json::Value(json::Object{{"id", json::Value(op.id)},
                                              {"idempotency_key", json::Value(op.idempotency_key)},
                                              {"workspace_id", json::Value(op.workspace_id)},
                                              {"actor_id", json::Value(op.actor_id)},
                                              {"table_id", json::Value(op.table_id)},
                                              {"parent_commit_id", optional_text(op.parent_commit_id)},
                                              {"commit_id", optional_text(op.commit_id)},
                                              {"created_at_utc_ms", json::Value(op.created_at_utc_ms)},
                                              {"payload", std::move(*payload)}}));
}

Result<std::optional<SyncBinding>> workspace_data_mode(WorkspaceStore& store) {
  auto stmt = store.connection().cached("SELECT workspace_id, data_mode FROM sync_workspace_state LIMIT 1");
  if (!stmt) return std::unexpected(stmt.error());
  auto row = (*stmt)->step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::optional<SyncBinding>();
  SyncBinding binding{(*stmt)->column_text(0), DataMode::LocalOnly};
  std::string mode = (*stmt)->column_text(1);
  if (mode == "local_only") {
    binding.mode = DataMode::LocalOnly;
  } else if (mode == "cloud_primary") {
    binding.mode = DataMode::CloudPrimary;
  } else if (mode == "local_cache") {
    binding.mode = DataMode::LocalCache;
  } else {
    return invalid_value("data mode");
  }
  return std::optional<SyncBinding>(std::move(binding));
}

Result<std::optional<std::string>> latest_sync_operation_id(WorkspaceStore& store) {
  auto newest = store.connection().cached("SELECT id FROM sync_outbox ORDER BY rowid DESC LIMIT 1");
  if (!newest) return std::unexpected(newest.error());
  auto row = (*newest)->step();
  if (!row) return std::unexpected(row.error());
  if (*row) return std::optional<std::string>((*newest)->column_text(0));
  auto head = store.connection().cached("SELECT cloud_head_operation_id FROM sync_workspace_state LIMIT 1");
  if (!head) return std::unexpected(head.error());
  auto head_row = (*head)->step();
  if (!head_row) return std::unexpected(head_row.error());
  if (!*head_row) return std::optional<std::string>();
  return (*head)->column_optional_text(0);
}

Result<void> enqueue_sync_operations(WorkspaceStore& store, const std::vector<SyncOperation>& operations,
                                     std::string_view local_commit_id, const SyncBinding& binding) {
  auto state = workspace_data_mode(store);
  if (!state) return std::unexpected(state.error());
  if (!*state || (*state)->workspace_id != binding.workspace_id || (*state)->mode != binding.mode) {
    return fail(ModelError::AuthorizationRevoked{});
  }
  for (const auto& op : operations) {
    if (op.workspace_id != binding.workspace_id) return invalid_value("sync workspace");
    if (is_blank(op.idempotency_key) || op.idempotency_key.size() > 256) return invalid_value("idempotency key");
  }
  for (const auto& op : operations) {
    auto payload = sync_operation_json(op);
    if (!payload) return std::unexpected(payload.error());
    auto insert = store.connection().cached(
        "INSERT INTO sync_outbox (id, workspace_id, idempotency_key, payload_json, local_commit_id, "
        "created_at_utc_ms, push_state, push_attempts) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 'pending', 0)");
    if (!insert) return std::unexpected(insert.error());
    auto& s = **insert;
    if (!s.bind(1, std::string_view(op.id)) || !s.bind(2, std::string_view(op.workspace_id)) ||
        !s.bind(3, std::string_view(op.idempotency_key)) || !s.bind(4, std::string_view(*payload)) ||
        !s.bind(5, local_commit_id) || !s.bind(6, op.created_at_utc_ms)) {
      return storage_failed();
    }
    if (auto r = s.run(); !r) return r;
  }
  return {};
}

SyncOperation sync_operation_for_commit(std::string_view workspace_id, const CommitRecord& commit,
                                        std::string_view table_id, const formula::FieldDef& field,
                                        std::int64_t position) {
  return base_operation(workspace_id, commit, table_id,
                        SyncOperationPayload{SyncOperationPayload::UpsertField{std::string(table_id), field, position}});
}

SyncOperation table_upsert_operation(std::string_view workspace_id, const CommitRecord& commit,
                                     std::string_view table_id, std::string_view name) {
  return base_operation(
      workspace_id, commit, table_id,
      SyncOperationPayload{SyncOperationPayload::UpsertTable{std::string(table_id), std::string(name), std::nullopt}});
}

std::vector<SyncOperation> table_creation_operations(std::string_view workspace_id, const CommitRecord& commit,
                                                     std::string_view table_id, std::string_view name,
                                                     const std::vector<formula::FieldDef>& fields) {
  std::vector<SyncOperation> ops{table_upsert_operation(workspace_id, commit, table_id, name)};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    ops.push_back(
        sync_operation_for_commit(workspace_id, commit, table_id, fields[i], static_cast<std::int64_t>(i)));
  }
  return ops;
}

Result<std::vector<SyncOperation>> cell_sync_operations(std::string_view workspace_id, const CommitRecord& commit,
                                                        std::string_view table_id, std::string_view record_id,
                                                        const std::map<std::string, model::CellValue>& cells) {
  std::vector<SyncOperation> ops;
  std::map<std::string, model::CellValue> current;
  std::size_t current_bytes = 0;
  auto flush = [&] {
    if (current.empty()) return;
    ops.push_back(base_operation(workspace_id, commit, table_id,
                                 SyncOperationPayload{SyncOperationPayload::UpsertCells{
                                     std::string(table_id), std::string(record_id), std::move(current)}}));
    current.clear();
    current_bytes = 0;
  };
  for (const auto& [field_id, value] : cells) {
    std::size_t bytes = field_id.size() + model::cell_value_to_tagged_text(value).size() + 8;
    if (!current.empty() && current_bytes + bytes > kSyncPayloadLimitBytes) flush();
    current.emplace(field_id, value);
    current_bytes += bytes;
  }
  flush();
  return ops;
}

std::vector<SyncOperation> chunk_record_operations(std::string_view workspace_id, const CommitRecord& commit,
                                                   std::string_view table_id,
                                                   const std::vector<std::string>& record_ids) {
  std::vector<SyncOperation> ops;
  for (std::size_t i = 0; i < record_ids.size(); i += kDeleteRecordsChunk) {
    std::size_t end = std::min(record_ids.size(), i + kDeleteRecordsChunk);
    std::vector<std::string> chunk(record_ids.begin() + static_cast<std::ptrdiff_t>(i),
                                   record_ids.begin() + static_cast<std::ptrdiff_t>(end));
    ops.push_back(base_operation(
        workspace_id, commit, table_id,
        SyncOperationPayload{SyncOperationPayload::DeleteRecords{std::string(table_id), std::move(chunk)}}));
  }
  return ops;
}

Result<void> queue_sync_batch(WorkspaceStore& store, const CommitRecord& commit, const SyncBatchBuilder& build) {
  auto binding = workspace_data_mode(store);
  if (!binding) return std::unexpected(binding.error());
  if (!*binding || (*binding)->mode == DataMode::LocalOnly) return {};
  auto batch = build((*binding)->workspace_id);
  if (!batch) return std::unexpected(batch.error());
  auto parent = latest_sync_operation_id(store);
  if (!parent) return std::unexpected(parent.error());
  std::optional<std::string> previous = *parent;
  for (std::size_t i = 0; i < batch->size(); ++i) {
    auto& op = (*batch)[i];
    op.id = fmt::format("{}_op{}", commit.id, i);
    op.idempotency_key = op.id;
    op.parent_commit_id = previous;
    op.commit_id = commit.id;
    previous = op.id;
  }
  return enqueue_sync_operations(store, *batch, commit.id, **binding);
}

Result<void> queue_table_creation_sync_ops(WorkspaceStore& store, const CommitRecord& commit,
                                           std::string_view table_id, std::string_view name,
                                           const std::vector<formula::FieldDef>& fields) {
  return queue_sync_batch(store, commit, [&](const std::string& ws) -> Result<std::vector<SyncOperation>> {
    return table_creation_operations(ws, commit, table_id, name, fields);
  });
}

Result<void> queue_table_rename_sync_op(WorkspaceStore& store, const CommitRecord& commit, std::string_view table_id,
                                        std::string_view name) {
  return queue_sync_batch(store, commit, [&](const std::string& ws) -> Result<std::vector<SyncOperation>> {
    return std::vector<SyncOperation>{table_upsert_operation(ws, commit, table_id, trim_text(name))};
  });
}

Result<void> queue_table_delete_sync_op(WorkspaceStore& store, const CommitRecord& commit,
                                        std::string_view table_id) {
  return queue_sync_batch(store, commit, [&](const std::string& ws) -> Result<std::vector<SyncOperation>> {
    return std::vector<SyncOperation>{base_operation(
        ws, commit, table_id, SyncOperationPayload{SyncOperationPayload::DeleteTable{std::string(table_id)}})};
  });
}

Result<void> queue_row_insert_sync_ops(WorkspaceStore& store, const CommitRecord& commit, std::string_view table_id,
                                       std::string_view record_id, const std::map<std::string, model::CellValue>& cells,
                                       const std::vector<std::string>& replaced_record_ids) {
  return queue_sync_batch(store, commit, [&](const std::string& ws) -> Result<std::vector<SyncOperation>> {
    auto ops = chunk_record_operations(ws, commit, table_id, replaced_record_ids);
    auto cell_ops = cell_sync_operations(ws, commit, table_id, record_id, cells);
    if (!cell_ops) return std::unexpected(cell_ops.error());
    for (auto& op : *cell_ops) ops.push_back(std::move(op));
    return ops;
  });
}

Result<void> queue_commit_sync_op(WorkspaceStore& store, const CommitRecord& commit, std::string_view table_id,
                                  const formula::FieldDef& field, std::int64_t position) {
  return queue_sync_batch(store, commit, [&](const std::string& ws) -> Result<std::vector<SyncOperation>> {
    return std::vector<SyncOperation>{sync_operation_for_commit(ws, commit, table_id, field, position)};
  });
}

}  // namespace korvell::storage
