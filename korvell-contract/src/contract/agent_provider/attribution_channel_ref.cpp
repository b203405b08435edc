#include "contract/agent_provider/attribution_channel_ref.hpp"

#include <array>

namespace korvell::contract {

namespace {

// By the channel's position among its nine kinds.
constexpr std::array<std::string_view, 9> kChannelNames = {"ui",     "agent", "api",    "mcp",    "auto_run",
                                                           "import", "sync",  "system", "unknown"};

}  // namespace

std::string_view attribution_channel_name(const model::AttributionChannel& channel) {
  return kChannelNames[channel.index()];
}

std::optional<std::string> attribution_channel_ref(const model::AttributionChannel& channel) {
  using C = model::AttributionChannel;
  return std::visit(
      [](const auto& kind) -> std::optional<std::string> {
        using T = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<T, C::Agent>) {
          if (!kind.provider_kind && !kind.session_id) return std::nullopt;
          return kind.provider_kind.value_or("") + ":" + kind.session_id.value_or("");
        } else if constexpr (std::is_same_v<T, C::Api> || std::is_same_v<T, C::Mcp> || std::is_same_v<T, C::Script> ||
                             std::is_same_v<T, C::Automation>) {
          return kind.text;
        } else {
          return std::nullopt;
        }
      },
      channel.variant());
}

}  // namespace korvell::contract
