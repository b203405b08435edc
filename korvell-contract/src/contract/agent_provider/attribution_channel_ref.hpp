// The short text that tells which source within an attribution channel made a
// change (for an agent: which provider and which session). The tool gateway
// and the agent tools write it as "channel_ref" beside the channel's name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/attribution/attribution.hpp"

namespace korvell::contract {

// "ui", "agent", "api", "mcp", "auto_run", "import", "sync", "system", "unknown".
std::string_view attribution_channel_name(const model::AttributionChannel& channel);

// The carried text of the four channels with one reference; for an agent the
// provider text, ":" and the session text (a missing part empty), none when
// both are missing; none for every other channel.
std::optional<std::string> attribution_channel_ref(const model::AttributionChannel& channel);

}  // namespace korvell::contract
