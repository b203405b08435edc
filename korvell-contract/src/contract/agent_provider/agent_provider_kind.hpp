// The agent program behind a chat thread, session, permission record or
// adapter. The text of each kind is both what is stored and what is parsed;
// every reader of a provider text goes through parse_agent_provider_kind.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace korvell::contract {

enum class AgentProviderKind : std::uint8_t {
  ClaudeCode,
  Codex,
  Cursor,
  Gemini,
  GithubCopilot,
  Grok,
  Antigravity,
};

std::string_view agent_provider_kind_text(AgentProviderKind kind);

// Exact, case-sensitive match; nothing is trimmed.
std::optional<AgentProviderKind> parse_agent_provider_kind(std::string_view text);

}  // namespace korvell::contract
