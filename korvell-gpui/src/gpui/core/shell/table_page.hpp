// The table page as the window draws it: the read-only version preview of
// the active table, or the normal page (toolbar, notices, selection bar,
// grid area with "New row", record view, export toast).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "gpui/core/shell/shell_state.hpp"
#include "gpui/core/shell/toast.hpp"

namespace korvell::gpui {

struct VersionPreviewView {
  std::string banner_text;  // "Version {} · read-only" or "Version {} · {} · read-only"
  int grid_width = 64;      // the gutter plus the rounded column widths
  std::vector<int> column_widths;
};

struct SelectionBarView {
  std::string text;          // "3 rows selected", "12,480 rows selected (all matching current view)"
  std::string delete_title;  // "Delete 3 rows?"
};

struct RecordViewView {
  enum class Body { Loading, Failed, Fields } body = Body::Loading;
  std::string message;  // "Loading…" or the failure
};

struct TablePageView {
  std::optional<VersionPreviewView> preview;  // drawn instead of the normal page
  std::vector<NoticeView> notices;
  std::optional<SelectionBarView> selection_bar;
  bool has_grid = false;
  int row_height = 44;
  std::optional<RecordViewView> record_view;
  std::optional<ToastView> export_toast;
};

TablePageView render_table_page(const Shell& shell);

// "1 row selected", "3 rows selected (all matching current view)".
SelectionBarView selection_bar_texts(const RowSelection& selection);

}  // namespace korvell::gpui
