// The export toast: progress, result or failure of the last CSV export,
// built from the Shell's export status; none while there is no export.
#pragma once

#include <optional>

#include "gpui/core/shell/shell_state.hpp"
#include "gpui/core/shell/toast.hpp"

namespace korvell::gpui {

std::optional<ToastView> render_export_toast(const ExportStatus& status);

// The sentence of a failed export's code (exact match, else the generic one).
std::string export_failure_text(std::string_view code);

}  // namespace korvell::gpui
