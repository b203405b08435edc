// Restarting into a staged release: with nothing working it restarts at
// once; with an agent turn or an active run of the current table it asks
// first. The answer re-reads the update status, not the work.
#pragma once

#include <string_view>

#include "gpui/core/shell/shell_state.hpp"

namespace korvell::gpui {

inline constexpr std::string_view kRestartWhileWorkingTitle = "Restart while work is running?";
inline constexpr std::string_view kRestartWhileWorkingDetail =
    "Running agent turns and enrichment runs stop; results already back are kept.";

enum class RestartDecision { Nothing, RestartNow, Ask };
RestartDecision restart_to_update_decision(const Shell& shell);
// After "Restart" in the prompt: only while a release is still staged.
bool restart_still_wanted(const Shell& shell);

}  // namespace korvell::gpui
