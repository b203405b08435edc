#include "storage/tables/reads/export_preview.hpp"

namespace korvell::storage {

Result<ExportPreview> prepare_export_preview(WorkspaceStore& store, const ExportRequest& request) {
  auto plan = plan_table_export(store, request);
  if (!plan) return std::unexpected(plan.error());
  ExportPreview preview;
  preview.table_name = plan->table.name;
  preview.file_name = query::export_file_name(plan->table.name, request.options.format == ExportFormat::Json);
  preview.columns = std::move(plan->columns);
  preview.row_count = static_cast<std::uint64_t>(std::max<std::int64_t>(plan->rows.count, 0));
  return preview;
}

}  // namespace korvell::storage
