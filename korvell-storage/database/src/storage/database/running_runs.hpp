// The process-wide set of enrichment runs that are running in this process.
// A store registers the runs it claims and removes them when it is dropped,
// so a run whose store went away is recovered by the next open.
#pragma once

#include <string>
#include <string_view>

namespace korvell::storage {

// False when the run is already registered.
bool register_running_run(std::string_view run_id);
void release_running_run(std::string_view run_id);
bool is_running_run(std::string_view run_id);

}  // namespace korvell::storage
