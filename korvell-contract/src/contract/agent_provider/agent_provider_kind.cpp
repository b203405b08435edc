#include "contract/agent_provider/agent_provider_kind.hpp"

#include <array>
#include <utility>

namespace korvell::contract {

namespace {

constexpr std::array<std::pair<AgentProviderKind, std::string_view>, 7> kKindTexts = {{
    {AgentProviderKind::ClaudeCode, "claude_code"},
    {AgentProviderKind::Codex, "codex"},
    {AgentProviderKind::Cursor, "cursor"},
    {AgentProviderKind::Gemini, "gemini"},
    {AgentProviderKind::GithubCopilot, "github_copilot"},
    {AgentProviderKind::Grok, "grok"},
    {AgentProviderKind::Antigravity, "antigravity"},
}};

}  // namespace

std::string_view agent_provider_kind_text(AgentProviderKind kind) {
  return kKindTexts[static_cast<std::size_t>(kind)].second;
}

std::optional<AgentProviderKind> parse_agent_provider_kind(std::string_view text) {
  for (const auto& [kind, name] : kKindTexts) {
    if (name == text) return kind;
  }
  return std::nullopt;
}

}  // namespace korvell::contract
