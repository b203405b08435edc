#include "desktop_runtime/export/csv_export.hpp"

#include <fmt/format.h>

#include "model/attribution/clock.hpp"
#include "platform/crypto/random_bytes.hpp"
#include "platform/json/value.hpp"
#include "platform/json/write.hpp"
#include "storage/history/commit_record.hpp"
#include "storage/database/files/export_file.hpp"
#include "storage/tables/views/active_view.hpp"
#include "storage/tables/views/table_views.hpp"

namespace korvell::desktop_runtime {

namespace {

namespace code = model::user_error_code;
namespace text = model::user_error_text;

UserError stale_preview() { return model::user_error(code::kExportStalePreview, text::kExportStalePreview); }

bool same_scope(const storage::ExportScope& a, const storage::ExportScope& b) {
  if (a.scope.index() != b.scope.index()) return false;
  if (const auto* x = std::get_if<storage::ExportScope::SelectedRows>(&a.scope)) {
    return x->record_ids == std::get<storage::ExportScope::SelectedRows>(b.scope).record_ids;
  }
  if (const auto* x = std::get_if<storage::ExportScope::InterfaceTable>(&a.scope)) {
    const auto& y = std::get<storage::ExportScope::InterfaceTable>(b.scope);
    return x->source == y.source && x->page_filter == y.page_filter;
  }
  if (const auto* x = std::get_if<storage::ExportScope::Chart>(&a.scope)) {
    const auto& y = std::get<storage::ExportScope::Chart>(b.scope);
    return x->spec == y.spec && x->page_filter == y.page_filter;
  }
  return true;
}

std::string_view scope_name(const storage::ExportScope& scope) {
  static constexpr std::string_view kNames[] = {"all", "view", "selected", "table_block", "chart"};
  return kNames[scope.scope.index()];
}

std::string export_metadata(const storage::ExportRequest& request, std::uint64_t rows,
                            std::optional<std::size_t> columns) {
  platform::json::Object metadata;
  metadata.set("format", request.options.format == storage::ExportFormat::Csv ? "csv" : "json");
  metadata.set("scope", scope_name(request.scope));
  metadata.set("row_count", rows);
  if (columns) metadata.set("column_count", static_cast<std::uint64_t>(*columns));
  return platform::json::write(platform::json::Value(std::move(metadata)));
}

template <typename T>
CommandResult<T> from_model(storage::Result<T>&& r) {
  if (!r) return std::unexpected(export_error_user_text(r.error()));
  return std::move(*r);
}

}  // namespace

bool same_export_request(const storage::ExportRequest& a, const storage::ExportRequest& b) {
  return a.table_id == b.table_id && a.options.format == b.options.format &&
         a.options.delimiter == b.options.delimiter && a.options.raw_text == b.options.raw_text &&
         a.options.raw_enrichment_values == b.options.raw_enrichment_values && same_scope(a.scope, b.scope);
}

UserError export_error_user_text(const model::ModelError& error) { return model::export_user_error(error); }

CommandResult<void> record_export_audit(storage::WorkspaceStore& store, storage::AuditAction action,
                                        const std::string& table_id, const std::vector<query::ExportColumn>& columns,
                                        const std::string& metadata_json) {
  auto now = model::now_utc_ms();
  if (!now) return std::unexpected(export_error_user_text(now.error()));
  auto random = platform::crypto::random_bytes(8);
  if (!random) return std::unexpected(model::user_error(code::kStorageError, text::kActionFailed));
  std::string request_id = "export_";
  for (auto b : *random) request_id += fmt::format("{:02x}", static_cast<unsigned>(b));
  storage::AuditEvent event;
  event.actor_id = model::current_attribution().actor;
  event.workspace_id = store.workspace_id();
  event.capability = storage::AuditCapability::Export;
  event.action = action;
  event.object_ids.push_back(table_id);
  for (const auto& column : columns) {
    if (event.object_ids.size() >= storage::kMaxAuditObjects) break;
    event.object_ids.push_back(column.field_id);
  }
  event.request_id = std::move(request_id);
  event.created_at_utc_ms = *now;
  event.redacted_metadata = metadata_json;
  if (auto ok = storage::append_audit_event(store.connection(), event); !ok) {
    return std::unexpected(export_error_user_text(ok.error()));
  }
  return {};
}

CommandResult<ExportPreview> read_export_preview(storage::WorkspaceStore& store,
                                                 const storage::ExportRequest& request) {
  auto plan = from_model(storage::plan_table_export(store, request));
  if (!plan) return std::unexpected(plan.error());
  auto head = from_model(storage::project_head_commit(store, store.workspace_id()));
  if (!head) return std::unexpected(head.error());
  auto view = from_model(storage::load_active_view(store, request.table_id));
  if (!view) return std::unexpected(view.error());
  ExportPreview preview;
  preview.request = request;
  preview.workspace_id = store.workspace_id();
  preview.head_commit_id = std::move(*head);
  preview.view = std::move(*view);
  preview.row_count = static_cast<std::uint64_t>(plan->rows.count);
  preview.column_count = plan->columns.size();
  preview.columns = plan->columns;
  if (auto ok = record_export_audit(store, storage::AuditAction::ExportPreviewed, request.table_id, preview.columns,
                                    export_metadata(request, preview.row_count, preview.column_count));
      !ok) {
    return std::unexpected(ok.error());
  }
  return preview;
}

CommandResult<ExportPreview> preview_export(const WorkspaceHandle& handle, const storage::ExportRequest& request) {
  return run_local_command(handle, kCapabilityRead,
                           [&](storage::WorkspaceStore& store) { return read_export_preview(store, request); });
}

CommandResult<SaveExportOutcome> save_export(const WorkspaceHandle& handle, const storage::ExportRequest& request,
                                             const ExportPreview& preview, const std::filesystem::path& target,
                                             const std::function<bool()>& is_cancelled) {
  return run_local_command(
      handle, kCapabilityRead, [&](storage::WorkspaceStore& store) -> CommandResult<SaveExportOutcome> {
        // One transaction from the stale check through the audit event, so the
        // data cannot change between them.
        auto tx = store.begin_write();
        if (!tx) return std::unexpected(export_error_user_text(tx.error()));
        auto head = from_model(storage::project_head_commit(store, store.workspace_id()));
        if (!head) return std::unexpected(head.error());
        auto view = from_model(storage::load_active_view(store, request.table_id));
        if (!view) return std::unexpected(view.error());
        if (store.workspace_id() != preview.workspace_id || *head != preview.head_commit_id ||
            request.table_id != preview.request.table_id || *view != preview.view ||
            !same_export_request(request, preview.request)) {
          return std::unexpected(stale_preview());
        }
        auto file = storage::begin_export_file(target);
        if (!file) return std::unexpected(file.error());
        storage::ExportSink sink;
        bool write_failed = false;
        sink.write = [&](std::string_view bytes) {
          if (storage::write_export_file(*file, bytes)) return true;
          write_failed = true;
          return false;
        };
        sink.is_cancelled = [&] { return is_cancelled && is_cancelled(); };
        auto written = storage::write_table_export(store, request, sink);
        if (!written) {
          if (write_failed) return std::unexpected(model::user_error(code::kExportFile, text::kExportFile));
          return std::unexpected(export_error_user_text(written.error()));
        }
        if (const auto* stopped = std::get_if<storage::ExportCancelled>(&*written)) {
          // The part file goes with the writer; the target is never touched.
          return SaveExportOutcome{ExportStopped{stopped->rows}};
        }
        const auto& done = std::get<storage::ExportCompleted>(*written);
        if (auto finished = storage::finish_export_file(std::move(*file), target); !finished) {
          return std::unexpected(finished.error());
        }
        if (auto ok =
                record_export_audit(store, storage::AuditAction::ExportCompleted, request.table_id, preview.columns,
                                    export_metadata(request, static_cast<std::uint64_t>(done.rows), std::nullopt));
            !ok) {
          return std::unexpected(ok.error());
        }
        if (auto committed = tx->commit(); !committed)
          return std::unexpected(export_error_user_text(committed.error()));
        return SaveExportOutcome{ExportWritten{done.rows, done.bytes}};
      });
}

}  // namespace korvell::desktop_runtime
