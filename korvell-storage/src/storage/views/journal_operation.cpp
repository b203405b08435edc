#include "storage/views/journal_operation.hpp"

#include "json/read.hpp"
#include "json/write.hpp"
#include "model/identifier.hpp"
#include "storage/sync_state.hpp"
#include "storage/workspace_store.hpp"

namespace korvell::storage {

namespace json = platform::json;

namespace {

json::Value optional_text(const std::optional<std::string>& text) {
  return text ? json::Value(*text) : json::Value(nullptr);
}

std::optional<std::string> read_optional_text(const json::Object& object, std::string_view name, bool& ok) {
  const json::Value* v = object.find(name);
  if (v == nullptr || v->is_null()) return std::nullopt;
  if (!v->is_string()) {
    ok = false;
    return std::nullopt;
  }
  return v->as_string();
}

bool is_cloud_workspace_id(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id) {
    bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!allowed) return false;
  }
  return true;
}

}  // namespace

Result<json::Value> journal_payload_of(const SyncOperation& operation) {
  auto text = sync_operation_json(operation);
  if (!text) return std::unexpected(text.error());
  auto value = json::parse(*text);
  if (!value) return storage_failed();
  const json::Value* payload = value->get("payload");
  if (payload == nullptr || !payload->is_object()) return storage_failed();
  return *payload;
}

std::string journal_operation_json(const JournalOperation& op) {
  json::Object o{{"id", json::Value(op.id)},
                 {"idempotency_key", json::Value(op.idempotency_key)},
                 {"workspace_id", json::Value(op.workspace_id)},
                 {"table_id", optional_text(op.table_id)},
                 {"actor_id", json::Value(op.actor_id)},
                 {"parent_commit_id", optional_text(op.parent_commit_id)}};
  if (op.commit_id) o.append("commit_id", json::Value(*op.commit_id));
  o.append("created_at_utc_ms", json::Value(op.created_at_utc_ms));
  o.append("payload", op.payload);
  return json::write(json::Value(std::move(o)));
}

Result<JournalOperation> decode_journal_operation(std::string_view text) {
  auto value = json::parse(text);
  if (!value || !value->is_object()) return storage_failed();
  const json::Object& o = value->as_object();
  JournalOperation op;
  bool ok = true;
  auto text_member = [&](std::string_view name) -> std::string {
    const json::Value* v = o.find(name);
    if (v == nullptr || !v->is_string()) {
      ok = false;
      return {};
    }
    return v->as_string();
  };
  op.id = text_member("id");
  op.idempotency_key = text_member("idempotency_key");
  op.workspace_id = text_member("workspace_id");
  op.actor_id = text_member("actor_id");
  op.table_id = read_optional_text(o, "table_id", ok);
  op.parent_commit_id = read_optional_text(o, "parent_commit_id", ok);
  op.commit_id = read_optional_text(o, "commit_id", ok);
  const json::Value* created = o.find("created_at_utc_ms");
  const json::Value* payload = o.find("payload");
  if (!ok || created == nullptr || !created->is_number() || !created->as_number().as_i64() || payload == nullptr ||
      !payload->is_object()) {
    return storage_failed();
  }
  op.created_at_utc_ms = *created->as_number().as_i64();
  op.payload = *payload;
  return op;
}

std::string_view journal_payload_kind(const JournalOperation& op) {
  const json::Value* kind = op.payload.get("kind");
  if (kind == nullptr || !kind->is_string()) return {};
  return kind->as_string();
}

Result<void> check_journal_operation_scope(WorkspaceStore& store, const JournalOperation& op) {
  auto scope = active_native_cloud_scope(store);
  if (!scope) return std::unexpected(scope.error());
  if (*scope) {
    if (op.workspace_id != (*scope)->workspace_id) return fail(ModelError::AuthorizationRevoked{});
    if (!is_cloud_workspace_id(op.workspace_id)) return invalid_value("workspace");
  } else if (!model::is_valid_identifier(op.workspace_id)) {
    return invalid_value("workspace");
  }
  if (op.idempotency_key.empty() || op.idempotency_key.size() > 64) return invalid_value("idempotency key");
  if (!model::is_valid_identifier(op.actor_id)) return invalid_value("actor");
  return {};
}

Result<void> enqueue_journal_operation(WorkspaceStore& store, const JournalOperation& op,
                                       std::string_view local_commit_id, const SyncBinding& binding) {
  auto state = workspace_data_mode(store);
  if (!state) return std::unexpected(state.error());
  if (!*state || (*state)->workspace_id != binding.workspace_id || (*state)->mode != binding.mode) {
    return fail(ModelError::AuthorizationRevoked{});
  }
  if (op.workspace_id != binding.workspace_id) return invalid_value("sync workspace");
  if (auto ok = check_journal_operation_scope(store, op); !ok) return ok;
  std::string text = journal_operation_json(op);
  auto insert = store.connection().cached(
      "INSERT INTO sync_outbox (id, workspace_id, idempotency_key, payload_json, local_commit_id, "
      "created_at_utc_ms, push_state, push_attempts) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 'pending', 0)");
  if (!insert) return std::unexpected(insert.error());
  auto& s = **insert;
  if (!s.bind(1, std::string_view(op.id)) || !s.bind(2, std::string_view(op.workspace_id)) ||
      !s.bind(3, std::string_view(op.idempotency_key)) || !s.bind(4, std::string_view(text)) ||
      !s.bind(5, local_commit_id) || !s.bind(6, op.created_at_utc_ms)) {
    return storage_failed();
  }
  return s.run();
}

Result<void> queue_commit_journal_operation(WorkspaceStore& store, const CommitRecord& commit,
                                            std::optional<std::string> table_id, json::Value payload) {
  std::vector<json::Value> payloads;
  payloads.push_back(std::move(payload));
  return queue_commit_journal_operations(store, commit, std::move(table_id), std::move(payloads));
}

Result<void> queue_commit_journal_operations(WorkspaceStore& store, const CommitRecord& commit,
                                             std::optional<std::string> table_id, std::vector<json::Value> payloads) {
  auto binding = journalled_binding(store);
  if (!binding) return std::unexpected(binding.error());
  if (!*binding) return {};
  auto parent = latest_sync_operation_id(store);
  if (!parent) return std::unexpected(parent.error());
  std::optional<std::string> previous = *parent;
  for (std::size_t i = 0; i < payloads.size(); ++i) {
    JournalOperation op;
    op.id = commit.id + "_op" + std::to_string(i);
    op.idempotency_key = op.id;
    op.workspace_id = (*binding)->workspace_id;
    op.table_id = table_id;
    op.actor_id = commit.actor_id;
    op.parent_commit_id = previous;
    op.commit_id = commit.id;
    op.created_at_utc_ms = commit.created_at_utc_ms;
    op.payload = std::move(payloads[i]);
    if (auto ok = enqueue_journal_operation(store, op, commit.id, **binding); !ok) return ok;
    previous = op.id;
  }
  return {};
}

}  // namespace korvell::storage
