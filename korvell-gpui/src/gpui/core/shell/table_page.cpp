#include "gpui/core/shell/table_page.hpp"

#include <cmath>

#include "gpui/core/shell/export_toast.hpp"
#include "gpui/core/shell/format_count.hpp"
#include "gpui/core/shell/shell_commands.hpp"

namespace korvell::gpui {

namespace {

constexpr std::string_view kDot = " \u00b7 ";

std::optional<VersionPreviewView> preview_of(const Shell& shell) {
  const TableEntry* active = shell.active_table_entry();
  if (!shell.version_preview || active == nullptr || shell.version_preview->table_id != active->id) return std::nullopt;
  const VersionPreview& p = *shell.version_preview;
  VersionPreviewView view;
  view.banner_text =
      "Version " + p.label + (p.detail ? std::string(kDot) + *p.detail : "") + std::string(kDot) + "read-only";
  for (float w : p.column_widths) {
    const int px = static_cast<int>(std::round(w));
    view.column_widths.push_back(px);
    view.grid_width += px;
  }
  return view;
}

}  // namespace

SelectionBarView selection_bar_texts(const RowSelection& selection) {
  const std::uint64_t count = selection.all_matching_count.value_or(selection.chosen_rows);
  const std::string phrase = row_count_phrase(count);
  return SelectionBarView{phrase + " selected" + (selection.all_matching_count ? " (all matching current view)" : ""),
                          "Delete " + phrase + "?"};
}

TablePageView render_table_page(const Shell& shell) {
  TablePageView view;
  view.row_height = grid_row_height(shell.ui_zoom);
  view.preview = preview_of(shell);
  if (view.preview) return view;
  if (shell.table_error) {
    view.notices.push_back({"table-error", "Couldn't save the change", *shell.table_error, "table-error-dismiss"});
  }
  if (shell.run_error) {
    view.notices.push_back({"run-error", "Couldn't run the enrichment", *shell.run_error, "run-error-dismiss"});
  }
  view.has_grid = shell.grid != nullptr;
  if (shell.grid) {
    const auto& s = shell.grid->selection;
    if (s.all_matching_count.value_or(s.chosen_rows) > 0) view.selection_bar = selection_bar_texts(s);
  }
  if (shell.page == ShellPage::Tables && shell.record_view && !shell.history_rail_open) {
    RecordViewView record;
    switch (shell.record_view->load) {
      case RecordViewState::Load::Loading:
        record.body = RecordViewView::Body::Loading;
        record.message = "Loading\u2026";
        break;
      case RecordViewState::Load::Failed:
        record.body = RecordViewView::Body::Failed;
        record.message = shell.record_view->error;
        break;
      case RecordViewState::Load::Loaded:
        record.body = RecordViewView::Body::Fields;
        break;
    }
    view.record_view = record;
  }
  view.export_toast = render_export_toast(shell.export_status);
  return view;
}

}  // namespace korvell::gpui
