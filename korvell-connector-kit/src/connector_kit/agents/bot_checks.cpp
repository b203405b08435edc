#include "connector_kit/agents/bot_checks.hpp"

#include <algorithm>
#include <set>

#include "contract/text_hazard/text_hazard.hpp"
#include "model/date_time.hpp"
#include "platform/unicode/ascii_case.hpp"
#include "platform/unicode/text_length.hpp"
#include "platform/unicode/trim.hpp"

namespace korvell::connector_kit {

namespace {

using platform::unicode::char_count;
using platform::unicode::trim;

constexpr std::size_t kMaxIdBytes = 64;
constexpr std::size_t kMaxNameChars = 60;
constexpr std::size_t kMaxInstructionsChars = 4000;
constexpr std::size_t kMaxRoutineInstructionChars = 2000;
constexpr std::size_t kMaxTimeZoneBytes = 64;
constexpr std::int64_t kMaxTimeoutMinutes = 120;
constexpr std::size_t kMaxModelBytes = 128;
constexpr std::size_t kMaxEffortBytes = 32;
constexpr std::size_t kMaxCursorBytes = 256;
constexpr std::size_t kMaxCheckpointBytes = 2048;

bool is_ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

template <typename Allowed>
bool bytes_within(std::string_view text, std::size_t max, Allowed allowed) {
  return !text.empty() && text.size() <= max && std::ranges::all_of(text, allowed);
}

bool is_bot_id(std::string_view id) {
  return bytes_within(id, kMaxIdBytes, [](char c) { return is_ascii_alnum(c) || c == '-' || c == '_'; });
}

bool is_short_name(std::string_view name) {
  const std::size_t chars = char_count(trim(name));
  return chars >= 1 && chars <= kMaxNameChars;
}

bool holds_zero_byte(std::string_view text) { return text.find('\0') != std::string_view::npos; }

bool is_two_digits_within(std::string_view text, int max) {
  if (text.size() != 2 || text[0] < '0' || text[0] > '9' || text[1] < '0' || text[1] > '9') return false;
  return (text[0] - '0') * 10 + (text[1] - '0') <= max;
}

bool is_time_of_day(std::string_view time) {
  return time.size() == 5 && time[2] == ':' && is_two_digits_within(time.substr(0, 2), 23) &&
         is_two_digits_within(time.substr(3, 2), 59);
}

bool is_session_valid(const AgentBotSession& session) {
  if (session.model && !bytes_within(*session.model, kMaxModelBytes, [](char c) {
        return is_ascii_alnum(c) || c == '-' || c == '.' || c == '/' || c == ':' || c == '_';
      })) {
    return false;
  }
  return !session.effort || bytes_within(*session.effort, kMaxEffortBytes, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

bool is_policy_valid(const AgentBotPolicy& policy) {
  if (!policy.tools.empty() && policy.mode != BotMode::Custom) return false;
  return std::ranges::all_of(policy.tools, [](const auto& entry) { return is_tool_class_name(entry.first); });
}

}  // namespace

BotFieldCheck check_routine_fields(const AgentBotRoutine& routine) {
  using B = BotFieldCheck;
  if (!is_bot_id(routine.id)) return B::RoutineId;
  if (!is_short_name(routine.name)) return B::RoutineName;
  if (trim(routine.instruction).empty() || char_count(routine.instruction) > kMaxRoutineInstructionChars ||
      holds_zero_byte(routine.instruction)) {
    return B::RoutineInstruction;
  }
  if (routine.schedule.kind != RoutineScheduleKind::Hourly && !is_time_of_day(routine.schedule.time)) {
    return B::RoutineTime;
  }
  if (routine.time_zone.empty() || routine.time_zone.size() > kMaxTimeZoneBytes ||
      model::find_time_zone(routine.time_zone) == nullptr) {
    return B::RoutineTimeZone;
  }
  if (routine.timeout_minutes < 1 || routine.timeout_minutes > kMaxTimeoutMinutes) return B::RoutineTimeout;
  if (routine.device_id && !is_bot_id(*routine.device_id)) return B::RoutineDeviceId;
  return B::Valid;
}

BotFieldCheck check_agent_bot_fields(const AgentBot& bot) {
  using B = BotFieldCheck;
  if (!is_bot_id(bot.id)) return B::BotId;
  if (!is_short_name(bot.name)) return B::Name;
  if (char_count(bot.instructions) > kMaxInstructionsChars || holds_zero_byte(bot.instructions)) {
    return B::Instructions;
  }
  static const std::vector<AgentBotRoutine> kNoRoutines;
  const auto& routines = bot.routines ? *bot.routines : kNoRoutines;
  if (routines.size() > kMaxBotRoutines) return B::Routines;
  std::set<std::string_view> ids;
  for (const auto& routine : routines) {
    if (!ids.insert(routine.id).second) return B::Routines;
  }
  for (const auto& routine : routines) {
    if (auto check = check_routine_fields(routine); check != B::Valid) return check;
  }
  if (bot.session && !is_session_valid(*bot.session)) return B::Session;
  if (bot.policy && !is_policy_valid(*bot.policy)) return B::PolicyTools;
  return B::Valid;
}

ProgressCheck check_agent_text_entry(const std::optional<std::string>& cursor,
                                     const std::optional<std::string>& checkpoint) {
  if (cursor) {
    const bool printable = bytes_within(*cursor, kMaxCursorBytes, [](char c) { return c >= 0x20 && c <= 0x7E; });
    // Printable ASCII only, so ASCII lower-casing is the full lower-casing here.
    const std::string lowered = platform::unicode::ascii_lower(*cursor);
    if (!printable || lowered.find("<korvell_") != std::string::npos ||
        lowered.find("</korvell_") != std::string::npos) {
      return ProgressCheck::BadCursor;
    }
  }
  if (checkpoint && (checkpoint->empty() || checkpoint->size() > kMaxCheckpointBytes ||
                     contract::classify_text_hazard(*checkpoint) != contract::TextHazard::Clean)) {
    return ProgressCheck::BadCheckpoint;
  }
  return ProgressCheck::Accepted;
}

}  // namespace korvell::connector_kit
