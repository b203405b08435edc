// Field checks of a bot record before it is saved (locally or in the cloud)
// and of the progress a routine run saves. The first bad field is reported
// as a code that callers turn into their own texts. Characters are Unicode
// scalar values; trimming is by the White_Space property.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "connector_kit/agents/role_permissions.hpp"

namespace korvell::connector_kit {

enum class RoutineScheduleKind : std::uint8_t { Hourly, Daily, Weekdays, Weekly };

struct RoutineSchedule {
  RoutineScheduleKind kind = RoutineScheduleKind::Hourly;
  std::string time;  // "HH:MM"; not read for hourly routines
  bool operator==(const RoutineSchedule&) const = default;
};

struct AgentBotRoutine {
  std::string id;
  std::string name;
  std::string instruction;
  RoutineSchedule schedule;
  std::string time_zone;  // "timeZone"
  std::int64_t timeout_minutes = 0;
  std::optional<std::string> device_id;
  bool operator==(const AgentBotRoutine&) const = default;
};

struct AgentBotSession {
  std::optional<std::string> model;
  std::optional<std::string> effort;
  bool operator==(const AgentBotSession&) const = default;
};

struct AgentBot {
  std::string id;
  std::string name;
  std::string instructions;
  std::optional<std::vector<AgentBotRoutine>> routines;
  std::optional<AgentBotSession> session;
  std::optional<AgentBotPolicy> policy;
  bool operator==(const AgentBot&) const = default;
};

enum class BotFieldCheck : std::uint8_t {
  BotId,
  Name,
  Instructions,
  Routines,
  RoutineId,
  RoutineName,
  RoutineInstruction,
  RoutineTime,
  RoutineTimeZone,
  RoutineTimeout,
  RoutineDeviceId,
  PolicyTools,
  Session,
  Valid,
};

inline constexpr std::size_t kMaxBotRoutines = 10;

BotFieldCheck check_agent_bot_fields(const AgentBot& bot);
// RoutineId ... RoutineDeviceId, or Valid.
BotFieldCheck check_routine_fields(const AgentBotRoutine& routine);

enum class ProgressCheck : std::uint8_t { BadCursor = 0, BadCheckpoint = 1, Accepted = 3 };

// REQUIRES: at least one of the two is given.
ProgressCheck check_agent_text_entry(const std::optional<std::string>& cursor,
                                     const std::optional<std::string>& checkpoint);

}  // namespace korvell::connector_kit
