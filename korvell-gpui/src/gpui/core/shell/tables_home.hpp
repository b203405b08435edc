// The tables home's refresh of the tables' update times: listed tables copy
// their update time into the Shell's entry of the same id; others are left
// as they are.
#pragma once

#include <vector>

#include "gpui/core/shell/shell_state.hpp"

namespace korvell::gpui {

inline constexpr std::string_view kTablesSearchPlaceholder = "Search tables";

void apply_table_update_times(Shell& shell, const std::vector<TableEntry>& listed);

}  // namespace korvell::gpui
