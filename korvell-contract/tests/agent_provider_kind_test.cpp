#include "agent_provider/agent_provider_kind.hpp"

#include <gtest/gtest.h>

namespace korvell::contract {
namespace {

TEST(AgentProviderKind, EveryKindRoundTripsThroughItsText) {
  const std::vector<std::pair<AgentProviderKind, std::string_view>> kinds = {
      {AgentProviderKind::ClaudeCode, "claude_code"}, {AgentProviderKind::Codex, "codex"},
      {AgentProviderKind::Cursor, "cursor"},          {AgentProviderKind::Gemini, "gemini"},
      {AgentProviderKind::GithubCopilot, "github_copilot"}, {AgentProviderKind::Grok, "grok"},
      {AgentProviderKind::Antigravity, "antigravity"},
  };
  for (const auto& [kind, text] : kinds) {
    EXPECT_EQ(agent_provider_kind_text(kind), text);
    EXPECT_EQ(parse_agent_provider_kind(text), kind) << text;
  }
}

TEST(AgentProviderKind, NearMissesParseToNone) {
  for (std::string_view text : {"", "GitHub_Copilot", "github-copilot", "github_copilot ", " codex", "claude",
                                "CODEX", "gemini\n"}) {
    EXPECT_EQ(parse_agent_provider_kind(text), std::nullopt) << "[" << text << "]";
  }
}

}  // namespace
}  // namespace korvell::contract
