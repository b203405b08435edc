// The process-wide services started once before the window: crash capture
// (fatal signals and std::terminate), the staged update at launch, and the
// analytics client with the program version.
#pragma once

#include <filesystem>
#include <optional>

namespace korvell::gpui {

// Takes and reports the previous run's crash (with consent) and installs
// the capture for this run, writing its report into the data folder.
void start_crash_capture(const std::optional<std::filesystem::path>& data_folder);
// Installs a newer staged release and starts it in place of this process;
// returns when there is none or it failed (logged and kept for the updater).
void apply_staged_update(const std::optional<std::filesystem::path>& data_folder);
// Loads the 24 built-in provider packs in their fixed order; the first that
// does not load is logged ("provider pack not installed: connector file")
// and the packs after it stay unloaded. The number loaded.
std::size_t load_provider_packs();
void start_process_telemetry(const std::optional<std::filesystem::path>& data_folder);

}  // namespace korvell::gpui
