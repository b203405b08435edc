#include "gpui/core/shell/tables_home.hpp"

namespace korvell::gpui {

void apply_table_update_times(Shell& shell, const std::vector<TableEntry>& listed) {
  for (auto& entry : shell.workspace.tables) {
    for (const auto& table : listed) {
      if (table.id == entry.id) entry.updated_at_utc_ms = table.updated_at_utc_ms;
    }
  }
}

}  // namespace korvell::gpui
