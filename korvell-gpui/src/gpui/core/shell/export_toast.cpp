#include "gpui/core/shell/export_toast.hpp"

#include <filesystem>

#include "gpui/core/shell/format_count.hpp"
#include "model/user_error.hpp"

namespace korvell::gpui {

std::string export_failure_text(std::string_view code) {
  namespace c = model::user_error_code;
  if (code == c::kExportFile) return "Korvell couldn't write the file. Choose another folder.";
  if (code == c::kExportStalePreview) return "The table changed. Start the export again.";
  if (code == c::kExportTooLarge) return "Exports stop at 100,000 rows and 50 MB. Filter the view, then try again.";
  return "Something went wrong. Try again.";
}

std::optional<ToastView> render_export_toast(const ExportStatus& status) {
  ToastView toast;
  toast.id = "export-toast";
  if (const auto* running = std::get_if<ExportRunning>(&status)) {
    toast.icon = "icons/loader-circle.svg";
    toast.tone = ToastTone::Progress;
    toast.title = "Exporting CSV";
    toast.text = running->job.stop->load()
                     ? std::string("Stopping")
                     : format_count(running->rows_written) + " of " + format_count(running->rows_total) + " rows";
    toast.buttons.push_back({"export-cancel", "Cancel"});
    return toast;
  }
  if (const auto* done = std::get_if<ExportDone>(&status)) {
    toast.icon = "icons/circle-check.svg";
    toast.title = "Exported " + row_count_phrase(done->rows_written);
    const std::filesystem::path path(done->path);
    toast.detail = path.has_filename() ? path.filename().string() : done->path;
    toast.buttons.push_back({"export-reveal", "Show in Folder"});
    toast.dismiss_id = "export-dismiss";
    return toast;
  }
  if (const auto* failed = std::get_if<ExportFailed>(&status)) {
    toast.icon = "icons/circle-alert.svg";
    toast.tone = ToastTone::Error;
    toast.title = "Couldn't export";
    toast.text = export_failure_text(failed->code);
    toast.dismiss_id = "export-dismiss";
    return toast;
  }
  return std::nullopt;
}

}  // namespace korvell::gpui
