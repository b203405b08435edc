// Exporting table data to a file the user picked, in two steps: a preview
// that counts what would be written (and is audited), then a save that
// refuses when anything the preview depended on changed, streams the rows
// into a hidden part file beside the target, forces it to disk and renames it
// into place. A save cancelled part-way never renames its part file (the
// storage export file removes it when dropped) and reports itself cancelled.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "desktop_runtime/table/command_frame.hpp"
#include "query/export/export_text.hpp"
#include "storage/history/audit_event.hpp"
#include "storage/tables/reads/table_export.hpp"
#include "storage/tables/views/table_views.hpp"

namespace korvell::desktop_runtime {

struct ExportPreview {
  storage::ExportRequest request;
  std::string workspace_id;
  std::optional<std::string> head_commit_id;
  std::optional<storage::TableViewDef> view;
  std::uint64_t row_count = 0;
  std::size_t column_count = 0;
  std::vector<query::ExportColumn> columns;
};

// Request equality as the stale check sees it: scope with its ids, filters
// and settings, table, format, delimiter and the option flags.
bool same_export_request(const storage::ExportRequest& a, const storage::ExportRequest& b);

// Over 100,000 rows or 50 MB is the too-large export; other errors map as
// every storage error does.
UserError export_error_user_text(const model::ModelError& error);

CommandResult<void> record_export_audit(storage::WorkspaceStore& store, storage::AuditAction action,
                                        const std::string& table_id, const std::vector<query::ExportColumn>& columns,
                                        const std::string& metadata_json);

CommandResult<ExportPreview> read_export_preview(storage::WorkspaceStore& store, const storage::ExportRequest& request);
// Capability 0 in the command frame.
CommandResult<ExportPreview> preview_export(const WorkspaceHandle& handle, const storage::ExportRequest& request);

struct ExportWritten {
  std::int64_t rows = 0;
  std::uint64_t bytes = 0;
};
struct ExportStopped {
  std::int64_t rows = 0;  // written to the part file before the stop
};
using SaveExportOutcome = std::variant<ExportWritten, ExportStopped>;

// Capability 0 checked before and again inside the store lock; the stale
// check, write and audit run in one database transaction.
CommandResult<SaveExportOutcome> save_export(const WorkspaceHandle& handle, const storage::ExportRequest& request,
                                             const ExportPreview& preview, const std::filesystem::path& target,
                                             const std::function<bool()>& is_cancelled = {});

}  // namespace korvell::desktop_runtime
