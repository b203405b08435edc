// The process-wide services started once before the window: crash capture
// (fatal signals and std::terminate), the staged update at launch, and the
// analytics client with the program version.
#pragma once

#include <filesystem>
#include <optional>

namespace korvell::gpui {

// The fault report of this run: "korvell-fault.txt" in the log folder.
std::optional<std::filesystem::path> fault_report_path();

void start_crash_capture();
// Installs a newer staged release and starts it in place of this process;
// returns when there is none or it failed (logged and kept for the updater).
void apply_staged_update(const std::optional<std::filesystem::path>& data_folder);
// Loads the 24 built-in provider packs in their fixed order; the first that
// does not load is logged ("provider pack not installed: connector file")
// and the packs after it stay unloaded. The number loaded.
std::size_t load_provider_packs();
void start_process_telemetry(const std::optional<std::filesystem::path>& data_folder);

}  // namespace korvell::gpui
