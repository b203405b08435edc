#include "gpui/core/updates/restart_to_update.hpp"

namespace korvell::gpui {

RestartDecision restart_to_update_decision(const Shell& shell) {
  if (shell.update_status.kind != UpdateStatus::Kind::Ready) return RestartDecision::Nothing;
  bool agent_turn_running = false;
  for (const auto& chat : shell.chats) agent_turn_running = agent_turn_running || chat.turn_running;
  bool run_working = false;
  if (const TableEntry* table = shell.active_table_entry(); table != nullptr && shell.current_run) {
    run_working = shell.current_run->table_id == table->id && run_phase_active(shell.current_run->phase);
  }
  return agent_turn_running || run_working ? RestartDecision::Ask : RestartDecision::RestartNow;
}

bool restart_still_wanted(const Shell& shell) { return shell.update_status.kind == UpdateStatus::Kind::Ready; }

}  // namespace korvell::gpui
