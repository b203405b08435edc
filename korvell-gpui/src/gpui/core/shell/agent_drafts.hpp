// The agent panel's draft chats and the start of the selected chat's
// session: a new draft gets the id "draft_<n>" from a counter that only
// grows; the selected chat's session is started at most once until a retry
// clears it from the start-requested set.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "gpui/core/shell/shell_state.hpp"

namespace korvell::gpui {

inline constexpr std::array<std::string_view, 7> kAgentDisplayNames{
    "Claude Agent", "Codex", "Cursor", "Gemini CLI", "GitHub Copilot", "Grok Build", "Antigravity"};
inline constexpr std::uint8_t kBotApprovalMode = 3;

std::string_view agent_display_name(std::uint8_t kind);

void insert_chat_entry(Shell& shell, std::string chat_id, std::uint8_t kind, std::int64_t created_at_utc_ms);
void open_new_draft_chat(Shell& shell, std::uint8_t kind, std::int64_t now_utc_ms);

struct ChatStartRequest {
  std::string chat_id;
  std::uint8_t kind = 0;
  std::uint64_t generation = 0;
  std::optional<std::string> resume_session_id;  // resume form
  // Start form:
  std::string session_name;
  std::optional<std::string> bot_id;
  std::uint8_t approval_mode = 0;
  std::string workspace_id;
  std::optional<PendingStartContext> start_context;
};

// The request to start, when the selected chat still needs its session;
// marks it requested and clears its earlier failure.
std::optional<ChatStartRequest> ensure_selected_chat_session(Shell& shell);

// The name a chat goes by: its bot's name, else its agent program's.
std::string chat_display_name(const Shell& shell, const AgentChatState& chat);

}  // namespace korvell::gpui
