#include "storage/history/sync/workspace_rows.hpp"

#include "model/identifier.hpp"
#include "platform/json/write.hpp"
#include "storage/database/files/file_checks.hpp"
#include "storage/database/keys/database_key.hpp"
#include "storage/database/sqlite/connection.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/history/sync/sync_state.hpp"

namespace korvell::storage {

namespace {

constexpr std::string_view kEmptinessQuery =
    "SELECT EXISTS(SELECT 1 FROM local_tables)\n"
    "OR EXISTS(SELECT 1 FROM provider_credential)\n"
    "OR EXISTS(SELECT 1 FROM sync_outbox)\n"
    "OR EXISTS(SELECT 1 FROM sync_apply_receipts)\n"
    "OR EXISTS(SELECT 1 FROM sync_pull_cursors)\n"
    "OR EXISTS(SELECT 1 FROM sync_workspace_state)\n"
    "OR EXISTS(SELECT 1 FROM workspaces WHERE id != ?1 OR instance_id IS NOT NULL)";

// "file:" and the path with space, "#", "%" and "?" escaped, opened immutable.
std::string immutable_uri(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  for (char c : path) {
    if (c == ' ' || c == '#' || c == '%' || c == '?') {
      auto byte = static_cast<unsigned char>(c);
      uri += '%';
      uri += kHex[byte >> 4];
      uri += kHex[byte & 0xF];
    } else {
      uri += c;
    }
  }
  return uri + "?immutable=1";
}

Result<void> run_bound(Connection& connection, std::string_view sql, std::initializer_list<std::string_view> args,
                       int* changes = nullptr) {
  auto stmt = connection.prepare(sql);
  if (!stmt) return std::unexpected(stmt.error());
  int index = 1;
  for (auto arg : args) {
    if (!stmt->bind(index++, arg)) return storage_failed();
  }
  auto before = connection.total_changes();
  if (auto r = stmt->run(); !r) return r;
  if (changes != nullptr) *changes = static_cast<int>(connection.total_changes() - before);
  return {};
}

}  // namespace

bool is_cloud_identifier(std::string_view text) {
  if (text.empty() || text.size() > 64) return false;
  for (char c : text) {
    if (!model::is_identifier_byte(c) && c != '-') return false;
  }
  return true;
}

Result<std::optional<std::string>> workspace_instance_id(WorkspaceStore& store) {
  auto stmt = store.connection().prepare("SELECT instance_id FROM workspaces WHERE id = ?1");
  if (!stmt) return std::unexpected(stmt.error());
  if (!stmt->bind(1, std::string_view(store.workspace_id()))) return storage_failed();
  auto row = stmt->step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return storage_failed();
  return stmt->column_optional_text(0);
}

Result<void> attach_workspace_instance(WorkspaceStore& store, std::string_view workspace_id,
                                       std::string_view instance_id) {
  auto current = workspace_instance_id(store);
  if (!current) return std::unexpected(current.error());
  if (!current->has_value()) {
    if (!model::is_valid_identifier(workspace_id)) return invalid_value("workspace");
    if (!model::is_valid_identifier(instance_id)) return invalid_value("instance");
    if (workspace_id != store.workspace_id()) return fail(ModelError::AuthorizationRevoked{});
    int changed = 0;
    auto r =
        run_bound(store.connection(),
                  "UPDATE workspaces SET instance_id = ?1 WHERE id = ?2 AND (instance_id IS NULL OR instance_id = ?1)",
                  {instance_id, workspace_id}, &changed);
    if (!r) return r;
    // Another instance attached in between, or the row went away.
    if (changed != 1) return fail(ModelError::AuthorizationRevoked{});
    return {};
  }
  if (workspace_id != store.workspace_id() || instance_id != **current) {
    return fail(ModelError::AuthorizationRevoked{});
  }
  if (!is_cloud_identifier(workspace_id)) return invalid_value("workspace");
  if (!is_cloud_identifier(instance_id)) return invalid_value("instance");
  return {};
}

Result<std::optional<std::string>> first_workspace_id(Connection& connection) {
  return connection.query_optional_text("SELECT id FROM workspaces ORDER BY created_at_utc_ms, id LIMIT 1");
}

bool is_same_workspace_file(WorkspaceStore& store, const std::filesystem::path& path) {
  if (!store.database_key()) return false;
  std::string uri = immutable_uri(path.native());
  if (uri.find('\0') != std::string::npos) return false;
  auto other = Connection::open(std::filesystem::path(uri), OpenOptions{.create = false, .read_only = true});
  if (!other) return false;
  if (!apply_database_key(*other, *store.database_key())) return false;
  auto theirs = first_workspace_id(*other);
  if (!theirs) return false;
  auto ours = first_workspace_id(store.connection());
  std::optional<std::string> mine = ours ? *ours : std::nullopt;
  return *theirs == mine;
}

Result<void> become_served_workspace(WorkspaceStore& store, std::string_view served_workspace_id,
                                     std::string_view served_instance_id, const NativeCloudScope& scope) {
  if (auto r = verify_database_file(store); !r) return r;
  if (!is_cloud_identifier(served_workspace_id)) return invalid_value("served workspace");
  if (!is_cloud_identifier(served_instance_id)) return invalid_value("served instance");
  const std::string old_id = store.workspace_id();
  Connection& c = store.connection();
  auto tx = store.begin_write();
  if (!tx) return std::unexpected(tx.error());
  {
    auto empty = c.prepare(kEmptinessQuery);
    if (!empty) return std::unexpected(empty.error());
    if (!empty->bind(1, std::string_view(old_id))) return storage_failed();
    auto row = empty->step();
    if (!row) return std::unexpected(row.error());
    if (!*row || empty->column_int64(0) != 0) return storage_failed();
  }
  int copied = 0;
  if (auto r = run_bound(c,
                         "INSERT INTO workspaces (id, name, instance_id, created_at_utc_ms) "
                         "SELECT ?1, name, ?2, created_at_utc_ms FROM workspaces WHERE id = ?3",
                         {served_workspace_id, served_instance_id, old_id}, &copied);
      !r) {
    return storage_failed();
  }
  if (copied != 1) return storage_failed();
  if (!run_bound(c, "DELETE FROM workspaces WHERE id = ?1", {old_id}) ||
      !run_bound(c, "INSERT INTO sync_workspace_state (workspace_id, data_mode) VALUES (?1, ?2)",
                 {served_workspace_id, "local_only"}) ||
      !run_bound(c, "INSERT INTO storage_metadata (key, value) VALUES (?1, ?2)",
                 {kNativeCloudScopeKey, platform::json::write(native_scope_to_json(scope))})) {
    return storage_failed();
  }
  if (auto r = tx->commit(); !r) return storage_failed();
  store.set_workspace_id(std::string(served_workspace_id));
  return verify_database_file(store);
}

Result<bool> has_kept_local_marker(WorkspaceStore& store) {
  auto stmt = store.connection().prepare("SELECT EXISTS(SELECT 1 FROM storage_metadata WHERE key = ?1)");
  if (!stmt) return std::unexpected(stmt.error());
  if (!stmt->bind(1, kKeptLocalKey)) return storage_failed();
  auto row = stmt->step();
  if (!row || !*row) return storage_failed();
  return stmt->column_int64(0) != 0;
}

}  // namespace korvell::storage
