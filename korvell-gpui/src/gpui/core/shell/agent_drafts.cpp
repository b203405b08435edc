#include "gpui/core/shell/agent_drafts.hpp"

#include <algorithm>

namespace korvell::gpui {

std::string_view agent_display_name(std::uint8_t kind) {
  return kind < kAgentDisplayNames.size() ? kAgentDisplayNames[kind] : kAgentDisplayNames[0];
}

void insert_chat_entry(Shell& shell, std::string chat_id, std::uint8_t kind, std::int64_t created_at_utc_ms) {
  std::erase_if(shell.chats, [&](const AgentChatState& c) { return c.id == chat_id; });
  AgentChatState chat;
  chat.id = chat_id;
  chat.title = "New chat";
  chat.agent_kind = kind;
  chat.created_at_utc_ms = created_at_utc_ms;
  shell.chats.insert(shell.chats.begin(), std::move(chat));
  shell.selected_chat = std::move(chat_id);
}

void open_new_draft_chat(Shell& shell, std::uint8_t kind, std::int64_t now_utc_ms) {
  shell.agent_panel_mode = AgentPanelMode::Chats;
  ++shell.draft_counter;
  insert_chat_entry(shell, "draft_" + std::to_string(shell.draft_counter), kind, now_utc_ms);
}

std::string chat_display_name(const Shell& shell, const AgentChatState& chat) {
  if (chat.bot_id && shell.cloud_bots && shell.cloud_bots->bots) {
    for (const auto& bot : *shell.cloud_bots->bots) {
      if (bot.id == *chat.bot_id) return bot.name;
    }
  }
  return std::string(agent_display_name(chat.agent_kind));
}

std::optional<ChatStartRequest> ensure_selected_chat_session(Shell& shell) {
  if (!shell.agent_runtime || !shell.selected_chat) return std::nullopt;
  auto it = std::find_if(shell.chats.begin(), shell.chats.end(),
                         [&](const AgentChatState& c) { return c.id == *shell.selected_chat; });
  if (it == shell.chats.end() || it->hold) return std::nullopt;
  AgentRuntimeState& runtime = *shell.agent_runtime;
  if (!runtime.start_requested.insert(it->id).second) return std::nullopt;
  ChatStartRequest request;
  request.chat_id = it->id;
  request.kind = it->agent_kind;
  if (auto g = runtime.session_generations.find(it->id); g != runtime.session_generations.end()) {
    request.generation = g->second;
  }
  if (it->stored_session_id) {
    request.resume_session_id = it->stored_session_id;
  } else {
    request.session_name = chat_display_name(shell, *it);
    request.bot_id = it->bot_id;
    if (it->bot_id) {
      request.approval_mode = kBotApprovalMode;
    } else if (auto m = runtime.approval_modes.find(it->id); m != runtime.approval_modes.end()) {
      request.approval_mode = m->second;
    } else {
      request.approval_mode = runtime.default_approval_mode;
    }
    request.workspace_id = runtime.workspace_id;
    request.start_context = it->pending_start;
  }
  runtime.start_failed.erase(it->id);
  return request;
}

}  // namespace korvell::gpui
