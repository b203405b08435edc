#include "contract/agent_provider/agent_provider_kind.hpp"
#include "contract/agent_provider/attribution_channel_ref.hpp"

#include <gtest/gtest.h>

namespace korvell::contract {
namespace {

TEST(AgentProviderKind, EveryKindRoundTripsThroughItsText) {
  const std::vector<std::pair<AgentProviderKind, std::string_view>> kinds = {
      {AgentProviderKind::ClaudeCode, "claude_code"},
      {AgentProviderKind::Codex, "codex"},
      {AgentProviderKind::Cursor, "cursor"},
      {AgentProviderKind::Gemini, "gemini"},
      {AgentProviderKind::GithubCopilot, "github_copilot"},
      {AgentProviderKind::Grok, "grok"},
      {AgentProviderKind::Antigravity, "antigravity"},
  };
  for (const auto& [kind, text] : kinds) {
    EXPECT_EQ(agent_provider_kind_text(kind), text);
    EXPECT_EQ(parse_agent_provider_kind(text), kind) << text;
  }
}

TEST(AgentProviderKind, NearMissesParseToNone) {
  for (std::string_view text :
       {"", "GitHub_Copilot", "github-copilot", "github_copilot ", " codex", "claude", "CODEX", "gemini\n"}) {
    EXPECT_EQ(parse_agent_provider_kind(text), std::nullopt) << "[" << text << "]";
  }
}

}  // namespace
}  // namespace korvell::contract

namespace korvell::contract {
namespace {

using model::AttributionChannel;

TEST(AttributionChannelRef, ReferenceTexts) {
  struct Case {
    AttributionChannel channel;
    std::string_view name;
    std::optional<std::string> ref;
  };
  const std::vector<Case> cases = {
      {AttributionChannel::Desktop{}, "ui", std::nullopt},
      {AttributionChannel::Agent{"gemini", "th_1"}, "agent", "gemini:th_1"},
      {AttributionChannel::Agent{std::nullopt, "th_1"}, "agent", ":th_1"},
      {AttributionChannel::Agent{"gemini", std::nullopt}, "agent", "gemini:"},
      {AttributionChannel::Agent{std::nullopt, std::nullopt}, "agent", std::nullopt},
      {AttributionChannel::Api{"key_1"}, "api", "key_1"},
      {AttributionChannel::Api{std::nullopt}, "api", std::nullopt},
      {AttributionChannel::Api{""}, "api", ""},
      {AttributionChannel::Mcp{"server"}, "mcp", "server"},
      {AttributionChannel::Script{"rule_1"}, "auto_run", "rule_1"},
      {AttributionChannel::Automation{"job_1"}, "import", "job_1"},
      {AttributionChannel::CloudWorker{}, "sync", std::nullopt},
      {AttributionChannel::System{}, "system", std::nullopt},
      {AttributionChannel::Unscoped{}, "unknown", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(attribution_channel_name(c.channel), c.name);
    EXPECT_EQ(attribution_channel_ref(c.channel), c.ref) << c.name;
  }
}

}  // namespace
}  // namespace korvell::contract
