#include "storage/workspaces/cloud/unsent_edits_export.hpp"

#include "model/identifier.hpp"
#include "platform/json/read.hpp"
#include "platform/json/value.hpp"
#include "platform/json/write.hpp"
#include "storage/database/files/export_file.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/history/sync/sync_state.hpp"
#include "storage/history/sync/workspace_rows.hpp"

namespace korvell::storage {

namespace {

namespace json = platform::json;

using model::UserError;
namespace code = model::user_error_code;
namespace text = model::user_error_text;

std::string audit_summary(std::uint64_t ops, std::uint64_t bytes) {
  json::Object o;
  o.set("kind", "unsent_edits");
  o.set("op_count", ops);
  o.set("byte_count", bytes);
  return json::write(json::Value(std::move(o)));
}

// The operation in its journal form, members in their fixed order; the
// workspace must be the recorded scope's (or a local id when none is).
Result<json::Value> checked_operation(const std::string& payload, const std::optional<std::string>& expected) {
  auto parsed = json::parse(payload, json::ReadOptions{.duplicates = json::DuplicateMembers::Refuse});
  if (!parsed || !parsed->is_object()) return storage_failed();
  const json::Object& in = parsed->as_object();
  auto text = [&](std::string_view name) -> const json::Value* {
    const auto* v = in.find(name);
    return v != nullptr && v->is_string() ? v : nullptr;
  };
  const auto* workspace = text("workspace_id");
  const auto* payload_member = in.find("payload");
  const auto* created = in.find("created_at_utc_ms");
  const auto* parent = in.find("parent_commit_id");
  const auto* commit = in.find("commit_id");
  if (text("id") == nullptr || text("idempotency_key") == nullptr || workspace == nullptr ||
      text("table_id") == nullptr || text("actor_id") == nullptr || created == nullptr || !created->is_number() ||
      payload_member == nullptr || !payload_member->is_object() || payload_member->get("kind") == nullptr ||
      !payload_member->get("kind")->is_string() || (parent != nullptr && !parent->is_string() && !parent->is_null()) ||
      (commit != nullptr && !commit->is_string() && !commit->is_null())) {
    return storage_failed();
  }
  const std::string& id = workspace->as_string();
  if (expected) {
    if (id != *expected) return fail(ModelError::AuthorizationRevoked{});
    if (!is_cloud_identifier(id)) return invalid_value("workspace");
  } else if (!model::is_valid_identifier(id)) {
    return invalid_value("workspace");
  }
  json::Object out;
  for (std::string_view name : {"id", "idempotency_key", "workspace_id", "table_id", "actor_id"}) {
    out.set(std::string(name), *in.find(name));
  }
  out.set("parent_commit_id", parent != nullptr ? *parent : json::Value());
  if (commit != nullptr && commit->is_string()) out.set("commit_id", *commit);
  out.set("created_at_utc_ms", *created);
  out.set("payload", *payload_member);
  return json::Value(std::move(out));
}

Result<std::string> state_text(const std::string& push_state, bool quarantined) {
  if (push_state == "pending" || push_state == "inflight") return push_state;
  if (push_state == "failed") return std::string(quarantined ? "quarantined" : "failed");
  if (push_state == "acked") return storage_failed();
  return invalid_value("push state");
}

// Writes the lines of the export and returns their bytes, or the first
// failure (a failed write leaves the writer marked as failed).
Result<std::uint64_t> write_export_lines(WorkspaceStore& store, ExportFileWriter& file) {
  auto scope = active_native_cloud_scope(store);
  if (!scope) return std::unexpected(scope.error());
  std::optional<std::string> expected;
  if (scope->has_value()) expected = (*scope)->workspace_id;
  auto stmt = store.connection().prepare(
      "SELECT id, payload_json, local_commit_id, created_at_utc_ms, push_state, push_attempts, "
      "push_state = 'failed' AND COALESCE(last_error_redacted, '') GLOB 'quarantined:*' "
      "FROM sync_outbox WHERE push_state <> 'acked' ORDER BY rowid");
  if (!stmt) return std::unexpected(stmt.error());
  std::uint64_t written = 0;
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) break;
    auto operation = checked_operation(stmt->column_text(1), expected);
    if (!operation) return std::unexpected(operation.error());
    auto state = state_text(stmt->column_text(4), stmt->column_int64(6) != 0);
    if (!state) return std::unexpected(state.error());
    json::Object line;
    line.set("outbox_id", stmt->column_text(0));
    auto commit = stmt->column_optional_text(2);
    line.set("local_commit_id", commit ? json::Value(*commit) : json::Value());
    line.set("created_at_utc_ms", stmt->column_int64(3));
    line.set("state", *state);
    line.set("push_attempts", stmt->column_int64(5));
    line.set("operation", std::move(*operation));
    std::string text = json::write(json::Value(std::move(line)));
    text += '\n';
    if (!write_export_file(file, text)) return storage_failed();
    written += text.size();
  }
  return written;
}

}  // namespace

Result<UnsentOutboxTotals> unsent_outbox_totals(WorkspaceStore& store) {
  auto stmt = store.connection().prepare(
      "SELECT COUNT(*), COALESCE(SUM(length(CAST(payload_json AS BLOB))), 0), COALESCE(MAX(rowid), 0) "
      "FROM sync_outbox WHERE push_state <> 'acked'");
  if (!stmt) return std::unexpected(stmt.error());
  auto row = stmt->step();
  if (!row || !*row) return storage_failed();
  const std::int64_t count = stmt->column_int64(0);
  const std::int64_t bytes = stmt->column_int64(1);
  if (count < 0 || bytes < 0) return storage_failed();
  if (count > kMaxExportRows) return invalid_value(std::string(model::kExportRowsSubject));
  if (static_cast<std::uint64_t>(bytes) > kMaxExportBytes) return invalid_value(std::string(model::kExportSizeSubject));
  return UnsentOutboxTotals{static_cast<std::uint64_t>(count), static_cast<std::uint64_t>(bytes),
                            stmt->column_int64(2)};
}

UnsentEditsResult<UnsentEditsPreview> preview_unsent_edits(WorkspaceStore& store, const ExportAuditRecorder& audit) {
  auto totals = unsent_outbox_totals(store);
  if (!totals) return std::unexpected(model::export_user_error(totals.error()));
  if (audit) {
    if (auto r = audit(audit_summary(totals->count, totals->payload_bytes), false); !r) {
      return std::unexpected(model::user_error_from_storage(r.error()));
    }
  }
  return UnsentEditsPreview{std::string(kUnsentEditsFileName), store.workspace_id(), totals->count,
                            totals->payload_bytes, totals->last_row};
}

UnsentEditsResult<std::uint64_t> save_unsent_edits(WorkspaceStore& store, const UnsentEditsPreview& preview,
                                                   const std::filesystem::path& destination,
                                                   const ExportAuditRecorder& audit) {
  if (preview.workspace_id != store.workspace_id()) {
    return std::unexpected(model::user_error(code::kAuthUnauthorized, text::kWorkspaceAccessUnavailable));
  }
  // Dropping the file on any failure below removes it.
  auto file = begin_export_file(destination);
  if (!file) return std::unexpected(file.error());
  auto totals = unsent_outbox_totals(store);
  if (!totals) return std::unexpected(model::export_user_error(totals.error()));
  if (*totals != UnsentOutboxTotals{preview.op_count, preview.byte_count, preview.last_row}) {
    return std::unexpected(model::user_error(code::kExportStalePreview, text::kExportStalePreview));
  }
  auto written = write_export_lines(store, *file);
  if (!written) {
    if (file->failed()) return std::unexpected(model::user_error(code::kExportFile, text::kExportFile));
    return std::unexpected(model::export_user_error(written.error()));
  }
  if (auto finished = finish_export_file(std::move(*file), destination); !finished) {
    return std::unexpected(finished.error());
  }
  if (audit) {
    if (auto r = audit(audit_summary(preview.op_count, *written), true); !r) {
      return std::unexpected(model::user_error_from_storage(r.error()));
    }
  }
  return *written;
}

}  // namespace korvell::storage
