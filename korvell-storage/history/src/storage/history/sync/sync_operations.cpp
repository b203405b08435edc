#include "storage/history/sync/sync_operations.hpp"

#include <fmt/format.h>

#include "model/identifier.hpp"
#include "platform/json/read.hpp"
#include "platform/json/refusals.hpp"
#include "platform/json/typed_reader.hpp"
#include "platform/json/value.hpp"
#include "platform/json/write.hpp"
#include "storage/database/ids.hpp"
#include "storage/database/sqlite/sql_steps.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/history/sync/run_options_json.hpp"
#include "storage/history/sync/sync_state.hpp"
#include "storage/records/field_type_json.hpp"
#include "storage/records/interface_document_store.hpp"
#include "storage/records/stored_interface.hpp"
#include "storage/records/table_dedupe_json.hpp"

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

json::Value cells_value(const std::map<std::string, model::CellValue>& cells) {
  json::Object out;
  for (const auto& [field_id, value] : cells) out.append(field_id, model::cell_value_to_tagged_json(value));
  return json::Value(std::move(out));
}

json::Value seed_record_value(const SyncOperationPayload::SeedRecord& record) {
  return json::Value(json::Object{{"record_id", json::Value(record.record_id)},
                                  {"position", json::Value(record.position)},
                                  {"cells", cells_value(record.cells)}});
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
            return json::Value(json::Object{{"kind", json::Value("upsert_cells")},
                                            {"table_id", json::Value(p.table_id)},
                                            {"record_id", json::Value(p.record_id)},
                                            {"cells", cells_value(p.cells)}});
          },
          [](const P::DeleteRecords& p) -> Result<json::Value> {
            json::Array ids;
            for (const auto& id : p.record_ids) ids.push_back(json::Value(id));
            return json::Value(json::Object{{"kind", json::Value("delete_records")},
                                            {"table_id", json::Value(p.table_id)},
                                            {"record_ids", json::Value(std::move(ids))}});
          },
          [](const P::ConvertField& p) -> Result<json::Value> {
            auto type = json_forms::field_type_to_value(p.field.type);
            if (!type) return storage_failed();
            return json::Value(json::Object{{"kind", json::Value("convert_field")},
                                            {"table_id", json::Value(p.table_id)},
                                            {"field_id", json::Value(p.field.id)},
                                            {"key", json::Value(p.field.key)},
                                            {"label", json::Value(p.field.label)},
                                            {"field_type", std::move(*type)},
                                            {"position", json::Value(p.position)},
                                            {"converter_version", json::Value(p.converter_version)}});
          },
          [](const P::DeleteField& p) -> Result<json::Value> {
            return json::Value(json::Object{{"kind", json::Value("delete_field")},
                                            {"table_id", json::Value(p.table_id)},
                                            {"field_id", json::Value(p.field_id)}});
          },
          [](const P::SeedUpsertRecords& p) -> Result<json::Value> {
            json::Array records;
            for (const auto& record : p.records) records.push_back(seed_record_value(record));
            return json::Value(json::Object{{"kind", json::Value("seed_upsert_records")},
                                            {"table_id", json::Value(p.table_id)},
                                            {"records", json::Value(std::move(records))}});
          },
          [](const P::ImportSummary& p) -> Result<json::Value> {
            return json::Value(json::Object{{"kind", json::Value("import_summary")},
                                            {"table_id", json::Value(p.table_id)},
                                            {"job_id", json::Value(p.job_id)},
                                            {"rows_added", json::Value(p.rows_added)},
                                            {"rows_deleted", json::Value(p.rows_deleted)},
                                            {"fields_added", json::Value(p.fields_added)}});
          },
          [](const P::UpsertView& p) -> Result<json::Value> {
            return json::Value(json::Object{{"kind", json::Value("upsert_view")},
                                            {"view_id", json::Value(p.view_id)},
                                            {"name", json::Value(p.name)},
                                            {"filter_json", json::Value(p.filter_json)},
                                            {"sort_json", json::Value(p.sort_json)},
                                            {"column_layout_json", json::Value(p.column_layout_json)}});
          },
          [](const P::DeleteView& p) -> Result<json::Value> {
            return json::Value(json::Object{{"kind", json::Value("delete_view")}, {"view_id", json::Value(p.view_id)}});
          },
          [](const P::UpsertInterface& p) -> Result<json::Value> {
            auto text = sync_interface_document(p.interface);
            if (!text) return std::unexpected(text.error());
            auto document = json::parse(*text);
            if (!document) return storage_failed();
            return json::Value(
                json::Object{{"kind", json::Value("upsert_interface")}, {"interface", std::move(*document)}});
          },
          [](const P::DeleteInterface& p) -> Result<json::Value> {
            return json::Value(
                json::Object{{"kind", json::Value("delete_interface")}, {"interface_id", json::Value(p.interface_id)}});
          },
      },
      payload.kind);
}

json::Value optional_text(const std::optional<std::string>& text) {
  return text ? json::Value(*text) : json::Value(nullptr);
}

bool is_cloud_workspace_id(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id) {
    bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!allowed) return false;
  }
  return true;
}

std::optional<std::string> required_text(const json::Object& o, std::string_view name) {
  const json::Value* v = o.find(name);
  if (v == nullptr || !v->is_string()) return std::nullopt;
  return v->as_string();
}

// Outer none: the member is not text or null. Absent reads as null.
std::optional<std::optional<std::string>> optional_text_member(const json::Object& o, std::string_view name) {
  const json::Value* v = o.find(name);
  if (v == nullptr || v->is_null()) return std::optional<std::string>();
  if (!v->is_string()) return std::nullopt;
  return std::optional<std::string>(v->as_string());
}

std::optional<std::int64_t> required_i64(const json::Object& o, std::string_view name) {
  const json::Value* v = o.find(name);
  if (v == nullptr || !v->is_number()) return std::nullopt;
  return v->as_number().as_i64();
}

std::optional<std::uint64_t> required_u64(const json::Object& o, std::string_view name) {
  const json::Value* v = o.find(name);
  if (v == nullptr || !v->is_number()) return std::nullopt;
  return v->as_number().as_u64();
}

std::optional<std::map<std::string, model::CellValue>> cells_from(const json::Object& o) {
  const json::Value* v = o.find("cells");
  if (v == nullptr || !v->is_object()) return std::nullopt;
  std::map<std::string, model::CellValue> cells;
  for (const auto& [field_id, tagged] : v->as_object()) {
    auto cell = model::cell_value_from_tagged_json(tagged);
    if (!cell || !cells.emplace(field_id, std::move(*cell)).second) return std::nullopt;
  }
  return cells;
}

Result<SyncOperationPayload> decode_payload(const json::Value& value) {
  using P = SyncOperationPayload;
  const json::Object* o = value.if_object();
  if (o == nullptr) return storage_failed();
  auto kind = required_text(*o, "kind");
  if (!kind) return storage_failed();
  auto text = [&](std::string_view name) { return required_text(*o, name); };
  if (*kind == "upsert_field" || *kind == "convert_field") {
    auto read = read_field_change_payload(value, *kind);
    if (!read) return storage_failed();
    model::FieldDef field{read->field_id, read->key, read->label, std::move(read->field_type)};
    if (*kind == "upsert_field") return P{P::UpsertField{read->table_id, std::move(field), read->position}};
    return P{P::ConvertField{read->table_id, std::move(field), read->position, *read->converter_version}};
  }
  if (*kind == "upsert_table") {
    auto table = text("table_id");
    auto name = text("name");
    if (!table || !name) return storage_failed();
    P::UpsertTable out{std::move(*table), std::move(*name), std::nullopt};
    if (const json::Value* dedupe = o->find("dedupe"); dedupe != nullptr && !dedupe->is_null()) {
      auto read = json_forms::table_dedupe_from_value(*dedupe);
      if (!read) return storage_failed();
      out.dedupe = std::move(*read);
    }
    return P{std::move(out)};
  }
  if (*kind == "delete_table") {
    auto table = text("table_id");
    if (!table) return storage_failed();
    return P{P::DeleteTable{std::move(*table)}};
  }
  if (*kind == "upsert_cells") {
    auto table = text("table_id");
    auto record = text("record_id");
    auto cells = cells_from(*o);
    if (!table || !record || !cells) return storage_failed();
    return P{P::UpsertCells{std::move(*table), std::move(*record), std::move(*cells)}};
  }
  if (*kind == "delete_records") {
    auto table = text("table_id");
    const json::Value* ids = o->find("record_ids");
    if (!table || ids == nullptr || !ids->is_array()) return storage_failed();
    P::DeleteRecords out{std::move(*table), {}};
    for (const auto& id : ids->as_array()) {
      if (!id.is_string()) return storage_failed();
      out.record_ids.push_back(id.as_string());
    }
    return P{std::move(out)};
  }
  if (*kind == "delete_field") {
    auto table = text("table_id");
    auto field = text("field_id");
    if (!table || !field) return storage_failed();
    return P{P::DeleteField{std::move(*table), std::move(*field)}};
  }
  if (*kind == "seed_upsert_records") {
    auto table = text("table_id");
    const json::Value* records = o->find("records");
    if (!table || records == nullptr || !records->is_array()) return storage_failed();
    P::SeedUpsertRecords out{std::move(*table), {}};
    for (const auto& record : records->as_array()) {
      const json::Object* r = record.if_object();
      if (r == nullptr) return storage_failed();
      auto id = required_text(*r, "record_id");
      auto position = required_i64(*r, "position");
      auto cells = cells_from(*r);
      if (!id || !position || !cells) return storage_failed();
      out.records.push_back(P::SeedRecord{std::move(*id), *position, std::move(*cells)});
    }
    return P{std::move(out)};
  }
  if (*kind == "import_summary") {
    auto table = text("table_id");
    auto job = text("job_id");
    auto added = required_u64(*o, "rows_added");
    auto deleted = required_u64(*o, "rows_deleted");
    auto fields = required_u64(*o, "fields_added");
    if (!table || !job || !added || !deleted || !fields) return storage_failed();
    return P{P::ImportSummary{std::move(*table), std::move(*job), *added, *deleted, *fields}};
  }
  if (*kind == "upsert_view") {
    auto view = text("view_id");
    auto name = text("name");
    auto filter = text("filter_json");
    auto sort = text("sort_json");
    auto layout = text("column_layout_json");
    if (!view || !name || !filter || !sort || !layout) return storage_failed();
    return P{
        P::UpsertView{std::move(*view), std::move(*name), std::move(*filter), std::move(*sort), std::move(*layout)}};
  }
  if (*kind == "delete_view") {
    auto view = text("view_id");
    if (!view) return storage_failed();
    return P{P::DeleteView{std::move(*view)}};
  }
  if (*kind == "upsert_interface") {
    const json::Value* document = o->find("interface");
    if (document == nullptr) return storage_failed();
    auto read = json_forms::interface_from_value(*document);
    if (!read) return storage_failed();
    return P{P::UpsertInterface{std::move(*read)}};
  }
  if (*kind == "delete_interface") {
    auto id = text("interface_id");
    if (!id) return storage_failed();
    return P{P::DeleteInterface{std::move(*id)}};
  }
  return storage_failed();
}

}  // namespace

std::string_view sync_payload_kind(const SyncOperationPayload& payload) {
  static constexpr std::string_view kNames[] = {
      "upsert_table",  "delete_table",     "upsert_field",        "upsert_cells",   "delete_records",
      "convert_field", "delete_field",     "seed_upsert_records", "import_summary", "upsert_view",
      "delete_view",   "upsert_interface", "delete_interface"};
  static_assert(std::size(kNames) == std::variant_size_v<decltype(payload.kind)>);
  return kNames[payload.kind.index()];
}

Result<std::string> sync_operation_json(const SyncOperation& op) {
  auto payload = payload_value(op.payload);
  if (!payload) return std::unexpected(payload.error());
  json::Object o{{"id", json::Value(op.id)},
                 {"idempotency_key", json::Value(op.idempotency_key)},
                 {"workspace_id", json::Value(op.workspace_id)},
                 {"table_id", optional_text(op.table_id)},
                 {"actor_id", json::Value(op.actor_id)},
                 {"parent_commit_id", optional_text(op.parent_commit_id)}};
  if (op.commit_id) o.append("commit_id", json::Value(*op.commit_id));
  o.append("created_at_utc_ms", json::Value(op.created_at_utc_ms));
  o.append("payload", std::move(*payload));
  return json::write(json::Value(std::move(o)));
}

Result<SyncOperation> decode_sync_operation(std::string_view text) {
  auto value = json::parse(text);
  if (!value || !value->is_object()) return storage_failed();
  const json::Object& o = value->as_object();
  SyncOperation op;
  auto id = required_text(o, "id");
  auto key = required_text(o, "idempotency_key");
  auto workspace = required_text(o, "workspace_id");
  auto actor = required_text(o, "actor_id");
  auto table = optional_text_member(o, "table_id");
  auto parent = optional_text_member(o, "parent_commit_id");
  auto commit = optional_text_member(o, "commit_id");
  const json::Value* created = o.find("created_at_utc_ms");
  const json::Value* payload = o.find("payload");
  if (!id || !key || !workspace || !actor || !table || !parent || !commit || created == nullptr ||
      !created->is_number() || !created->as_number().as_i64() || payload == nullptr) {
    return storage_failed();
  }
  op.id = std::move(*id);
  op.idempotency_key = std::move(*key);
  op.workspace_id = std::move(*workspace);
  op.actor_id = std::move(*actor);
  op.table_id = std::move(*table);
  op.parent_commit_id = std::move(*parent);
  op.commit_id = std::move(*commit);
  op.created_at_utc_ms = *created->as_number().as_i64();
  auto decoded = decode_payload(*payload);
  if (!decoded) return std::unexpected(decoded.error());
  op.payload = std::move(*decoded);
  return op;
}

namespace {

// check_sync_operation against a scope already read (nullopt: none recorded).
Result<void> check_operation_in_scope(const std::optional<NativeCloudScope>& scope, const SyncOperation& op) {
  if (scope) {
    if (op.workspace_id != scope->workspace_id) return fail(ModelError::AuthorizationRevoked{});
    if (!is_cloud_workspace_id(op.workspace_id)) return invalid_value("workspace");
  } else if (!model::is_valid_identifier(op.workspace_id)) {
    return invalid_value("workspace");
  }
  if (is_blank(op.idempotency_key) || op.idempotency_key.size() > 256) return invalid_value("idempotency key");
  if (const auto* upsert = std::get_if<SyncOperationPayload::UpsertInterface>(&op.payload.kind)) {
    if (auto text = sync_interface_document(upsert->interface); !text) return std::unexpected(text.error());
  }
  return {};
}

}  // namespace

Result<void> check_sync_operation(WorkspaceStore& store, const SyncOperation& op) {
  auto scope = active_native_cloud_scope(store);
  if (!scope) return std::unexpected(scope.error());
  return check_operation_in_scope(*scope, op);
}

Result<std::optional<SyncBinding>> workspace_data_mode(WorkspaceStore& store) {
  auto stmt = store.connection().cached("SELECT workspace_id, data_mode FROM sync_workspace_state LIMIT 1");
  if (!stmt) return std::unexpected(stmt.error());
  auto row = (*stmt)->step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::optional<SyncBinding>();
  const std::string mode = (*stmt)->column_text(1);
  for (DataMode known : {DataMode::LocalOnly, DataMode::CloudPrimary, DataMode::LocalCache}) {
    if (mode == data_mode_text(known)) return std::optional<SyncBinding>(SyncBinding{(*stmt)->column_text(0), known});
  }
  return invalid_value("data mode");
}

Result<std::optional<std::string>> latest_sync_operation_id(WorkspaceStore& store) {
  auto newest = query_optional_string(store.connection(), "SELECT id FROM sync_outbox ORDER BY rowid DESC LIMIT 1");
  if (!newest || *newest) return newest;
  return query_optional_string(store.connection(), "SELECT cloud_head_operation_id FROM sync_workspace_state LIMIT 1");
}

Result<void> enqueue_sync_operations(WorkspaceStore& store, const std::vector<SyncOperation>& operations,
                                     std::string_view local_commit_id, const SyncBinding& binding) {
  auto state = workspace_data_mode(store);
  if (!state) return std::unexpected(state.error());
  if (!*state || (*state)->workspace_id != binding.workspace_id || (*state)->mode != binding.mode) {
    return fail(ModelError::AuthorizationRevoked{});
  }
  std::optional<std::optional<NativeCloudScope>> scope;  // read once, at the first operation
  for (const auto& op : operations) {
    if (op.workspace_id != binding.workspace_id) return invalid_value("sync workspace");
    if (!scope) {
      auto read = active_native_cloud_scope(store);
      if (!read) return std::unexpected(read.error());
      scope.emplace(std::move(*read));
    }
    if (auto ok = check_operation_in_scope(*scope, op); !ok) return ok;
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
                                        std::string_view table_id, const model::FieldDef& field,
                                        std::int64_t position) {
  return base_operation(
      workspace_id, commit, table_id,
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
                                                     const std::vector<model::FieldDef>& fields) {
  std::vector<SyncOperation> ops{table_upsert_operation(workspace_id, commit, table_id, name)};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    ops.push_back(sync_operation_for_commit(workspace_id, commit, table_id, fields[i], static_cast<std::int64_t>(i)));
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

std::vector<SyncOperation> split_sync_operations(std::string_view workspace_id, const CommitRecord& commit,
                                                 std::string_view table_id, std::span<const RecordRow> rows,
                                                 std::int64_t first_position) {
  using P = SyncOperationPayload;
  std::vector<SyncOperation> ops;
  P::SeedUpsertRecords batch{std::string(table_id), {}};
  std::size_t batch_bytes = 0;
  auto flush = [&] {
    if (batch.records.empty()) return;
    ops.push_back(base_operation(workspace_id, commit, table_id, P{std::move(batch)}));
    batch = P::SeedUpsertRecords{std::string(table_id), {}};
    batch_bytes = 0;
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    P::SeedRecord record{rows[i].id, first_position + static_cast<std::int64_t>(i),
                         std::map<std::string, model::CellValue>(rows[i].fields.begin(), rows[i].fields.end())};
    std::size_t bytes = json::write(seed_record_value(record)).size() + 1;
    if (!batch.records.empty() && batch_bytes + bytes > kSyncPayloadLimitBytes) flush();
    batch.records.push_back(std::move(record));
    batch_bytes += bytes;
  }
  flush();
  return ops;
}

std::vector<SyncOperation> sync_operations_for_cells(std::string_view workspace_id, const CommitRecord& commit,
                                                     std::string_view table_id,
                                                     const std::vector<model::FieldDef>& new_fields,
                                                     std::int64_t first_field_position, std::span<const RecordRow> rows,
                                                     std::int64_t first_record_position) {
  using P = SyncOperationPayload;
  std::vector<SyncOperation> ops;
  for (std::size_t i = 0; i < new_fields.size(); ++i) {
    ops.push_back(sync_operation_for_commit(workspace_id, commit, table_id, new_fields[i],
                                            first_field_position + static_cast<std::int64_t>(i)));
  }
  for (auto& op : split_sync_operations(workspace_id, commit, table_id, rows, first_record_position)) {
    ops.push_back(std::move(op));
  }
  if (commit.scope.job_id) {
    ops.push_back(
        base_operation(workspace_id, commit, table_id,
                       P{P::ImportSummary{std::string(table_id), *commit.scope.job_id, commit.summary.rows_added,
                                          commit.summary.rows_deleted, commit.summary.fields_added}}));
  }
  return ops;
}

Result<std::vector<SyncOperation>> result_patch_operations(std::string_view workspace_id, const CommitRecord& commit,
                                                           std::string_view table_id, std::string_view field_id,
                                                           std::span<const ResultCell> cells) {
  std::vector<SyncOperation> ops;
  for (const auto& cell : cells) {
    if (cell.value.is_null()) continue;
    auto cell_ops =
        cell_sync_operations(workspace_id, commit, table_id, cell.record_id, {{std::string(field_id), cell.value}});
    if (!cell_ops) return std::unexpected(cell_ops.error());
    for (auto& op : *cell_ops) ops.push_back(std::move(op));
  }
  return ops;
}

Result<void> queue_sync_batch(WorkspaceStore& store, const CommitRecord& commit, const SyncBatchBuilder& build) {
  auto binding = journalled_binding(store);
  if (!binding) return std::unexpected(binding.error());
  if (!*binding) return {};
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

Result<std::optional<SyncBinding>> journalled_binding(WorkspaceStore& store) {
  auto binding = workspace_data_mode(store);
  if (!binding) return std::unexpected(binding.error());
  if (!*binding || (*binding)->mode == DataMode::LocalOnly) return std::optional<SyncBinding>();
  return binding;
}

Result<void> queue_sync_payloads(WorkspaceStore& store, const CommitRecord& commit, std::optional<std::string> table_id,
                                 std::vector<SyncOperationPayload> payloads) {
  return queue_sync_batch(store, commit, [&](const std::string& ws) -> Result<std::vector<SyncOperation>> {
    std::vector<SyncOperation> ops;
    for (auto& payload : payloads) {
      SyncOperation op = base_operation(ws, commit, "", std::move(payload));
      op.table_id = table_id;
      ops.push_back(std::move(op));
    }
    return ops;
  });
}

Result<void> queue_table_creation_sync_ops(WorkspaceStore& store, const CommitRecord& commit, std::string_view table_id,
                                           std::string_view name, const std::vector<model::FieldDef>& fields) {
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

Result<void> queue_table_delete_sync_op(WorkspaceStore& store, const CommitRecord& commit, std::string_view table_id) {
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
                                  const model::FieldDef& field, std::int64_t position) {
  return queue_sync_batch(store, commit, [&](const std::string& ws) -> Result<std::vector<SyncOperation>> {
    return std::vector<SyncOperation>{sync_operation_for_commit(ws, commit, table_id, field, position)};
  });
}

// ---- Payload members with JSON forms of their own ----

namespace {

constexpr std::array<std::string_view, 7> kFieldMemberNames = {
    "table_id", "field_id", "key", "label", "field_type", "position", "converter_version"};

void begin_member(std::string& out, bool first, std::string_view name) {
  if (!first) out.push_back(',');
  json::write_string(out, name);
  out.push_back(':');
}

FieldPayloadMember member_among(std::string_view name, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (kFieldMemberNames[i] == name) return static_cast<FieldPayloadMember>(i);
  }
  return FieldPayloadMember::Ignored;
}

}  // namespace

std::string sync_payload_expected_name(std::string_view kind) {
  std::string out = "struct variant SyncOperationPayload::";
  bool upper = true;
  for (char c : kind) {
    if (c == '_') {
      upper = true;
      continue;
    }
    out.push_back(upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c);
    upper = false;
  }
  return out;
}

void append_dedupe_member(std::string& out, bool first, const std::optional<model::TableDedupe>& dedupe) {
  begin_member(out, first, "dedupe");
  out += dedupe ? json_forms::table_dedupe_to_json(*dedupe) : std::string("null");
}

void append_scope_member(std::string& out, bool first, const std::optional<model::EnrichmentRunOptions>& options) {
  begin_member(out, first, "scope");
  out += options ? json_forms::serialize_run_options(*options) : std::string("null");
}

std::expected<void, std::string> append_interface_member(std::string& out, bool first,
                                                         const contract::Interface& document) {
  begin_member(out, first, "interface");
  return serialize_interface(document, out);
}

FieldPayloadMember upsert_field_member(std::string_view name) { return member_among(name, 6); }

ViewPayloadMember upsert_view_member(std::string_view name) {
  constexpr std::array<std::string_view, 5> kViewMembers = {"view_id", "name", "filter_json", "sort_json",
                                                            "column_layout_json"};
  for (std::size_t i = 0; i < kViewMembers.size(); ++i) {
    if (kViewMembers[i] == name) return static_cast<ViewPayloadMember>(i);
  }
  return ViewPayloadMember::Ignored;
}
FieldPayloadMember convert_field_member(std::string_view name) { return member_among(name, 7); }

std::expected<FieldChangePayload, json::Error> read_field_change_payload(const json::Value& payload,
                                                                         std::string_view kind) {
  const bool convert = kind == "convert_field";
  const std::string expected = sync_payload_expected_name(kind);
  const json::ReadContext context{.source = json::Source::Document};
  const json::Object* object = payload.if_object();
  if (object == nullptr) return std::unexpected(json::invalid_type(json::describe_unexpected(payload), expected, {}));

  FieldChangePayload out;
  std::array<bool, 7> seen{};
  for (const auto& [name, value] : *object) {
    if (name == "kind") continue;
    const auto member = convert ? convert_field_member(name) : upsert_field_member(name);
    if (member == FieldPayloadMember::Ignored) continue;
    const auto index = static_cast<std::size_t>(member);
    if (seen[index]) return std::unexpected(json::duplicate_field(name, {}));
    seen[index] = true;
    std::expected<void, json::Error> read;
    auto store = [&](auto& target, auto result) {
      if (!result) {
        read = std::unexpected(std::move(result.error()));
      } else {
        target = std::move(*result);
      }
    };
    switch (member) {
      case FieldPayloadMember::TableId:
        store(out.table_id, json::read_string(value, context));
        break;
      case FieldPayloadMember::FieldId:
        store(out.field_id, json::read_string(value, context));
        break;
      case FieldPayloadMember::Key:
        store(out.key, json::read_string(value, context));
        break;
      case FieldPayloadMember::Label:
        store(out.label, json::read_string(value, context));
        break;
      case FieldPayloadMember::FieldType:
        store(out.field_type, json_forms::field_type_from_value(value, context));
        break;
      case FieldPayloadMember::Position:
        store(out.position, json::read_i64(value, context));
        break;
      case FieldPayloadMember::ConverterVersion:
        store(out.converter_version, json::read_u32(value, context));
        break;
      case FieldPayloadMember::Ignored:
        break;
    }
    if (!read) return std::unexpected(std::move(read.error()));
  }
  const std::size_t required = convert ? 7 : 6;
  for (std::size_t i = 0; i < required; ++i) {
    if (!seen[i]) return std::unexpected(json::missing_field(kFieldMemberNames[i], {}));
  }
  return out;
}

}  // namespace korvell::storage
