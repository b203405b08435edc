#include <gtest/gtest.h>

#include "connector_kit/agents/bot_checks.hpp"

namespace korvell::connector_kit {
namespace {

using B = BotFieldCheck;

AgentBotRoutine daily_routine(std::string id = "r1") {
  return AgentBotRoutine{std::move(id),   "Morning", "Summarise new rows", {RoutineScheduleKind::Daily, "09:30"},
                         "Europe/Berlin", 30,        std::nullopt};
}

AgentBot valid_bot() {
  AgentBot bot;
  bot.id = "bot_1-a";
  bot.name = "  Ann  ";
  bot.instructions = "";
  bot.routines = std::vector{daily_routine()};
  return bot;
}

TEST(BotChecks, FirstBadFieldIsReported) {
  struct Case {
    const char* what;
    void (*change)(AgentBot&);
    BotFieldCheck expected;
  };
  const Case cases[] = {
      {"valid", [](AgentBot&) {}, B::Valid},
      {"id with a dot", [](AgentBot& b) { b.id = "bot.1"; }, B::BotId},
      {"id of 65 bytes", [](AgentBot& b) { b.id = std::string(65, 'a'); }, B::BotId},
      {"name of 61 characters", [](AgentBot& b) { b.name = std::string(61, 'n'); }, B::Name},
      {"name of 60 two-byte characters",
       [](AgentBot& b) {
         b.name.clear();
         for (int i = 0; i < 60; ++i) b.name += "é";
       },
       B::Valid},
      {"name of spaces", [](AgentBot& b) { b.name = "   "; }, B::Name},
      {"instructions of 4000", [](AgentBot& b) { b.instructions = std::string(4000, 'i'); }, B::Valid},
      {"instructions of 4001", [](AgentBot& b) { b.instructions = std::string(4001, 'i'); }, B::Instructions},
      {"instructions with a zero byte", [](AgentBot& b) { b.instructions = std::string("a\0b", 3); }, B::Instructions},
      {"eleven routines",
       [](AgentBot& b) {
         b.routines->clear();
         for (int i = 0; i < 11; ++i) b.routines->push_back(daily_routine("r" + std::to_string(i)));
       },
       B::Routines},
      {"repeated routine id", [](AgentBot& b) { b.routines->push_back(daily_routine()); }, B::Routines},
      {"routine checked before the session",
       [](AgentBot& b) {
         (*b.routines)[0].schedule.time = "24:00";
         b.session = AgentBotSession{std::nullopt, "High"};
       },
       B::RoutineTime},
      {"effort High",
       [](AgentBot& b) {
         b.session = AgentBotSession{std::nullopt, "High"};
       },
       B::Session},
      {"effort high",
       [](AgentBot& b) {
         b.session = AgentBotSession{"claude/sonnet-4.5:latest", "high"};
       },
       B::Valid},
      {"model with a space",
       [](AgentBot& b) {
         b.session = AgentBotSession{"a b", std::nullopt};
       },
       B::Session},
      {"operator with tools",
       [](AgentBot& b) {
         b.policy = AgentBotPolicy{BotMode::Operator, {{"web", PermissionDecision::Allow}}, false};
       },
       B::PolicyTools},
      {"custom with unclassified",
       [](AgentBot& b) {
         b.policy = AgentBotPolicy{BotMode::Custom, {{"unclassified", PermissionDecision::Allow}}, false};
       },
       B::PolicyTools},
      {"custom with classes",
       [](AgentBot& b) {
         b.policy = AgentBotPolicy{BotMode::Custom, {{"web", PermissionDecision::Ask}}, true};
       },
       B::Valid},
      {"no routines", [](AgentBot& b) { b.routines.reset(); }, B::Valid},
  };
  for (const auto& c : cases) {
    AgentBot bot = valid_bot();
    c.change(bot);
    EXPECT_EQ(check_agent_bot_fields(bot), c.expected) << c.what;
  }
}

TEST(BotChecks, RoutineFields) {
  struct Case {
    const char* what;
    void (*change)(AgentBotRoutine&);
    BotFieldCheck expected;
  };
  const Case cases[] = {
      {"valid", [](AgentBotRoutine&) {}, B::Valid},
      {"bad id", [](AgentBotRoutine& r) { r.id = ""; }, B::RoutineId},
      {"blank name", [](AgentBotRoutine& r) { r.name = " "; }, B::RoutineName},
      {"blank instruction", [](AgentBotRoutine& r) { r.instruction = "\t"; }, B::RoutineInstruction},
      {"long instruction", [](AgentBotRoutine& r) { r.instruction = std::string(2001, 'x'); }, B::RoutineInstruction},
      {"24:00", [](AgentBotRoutine& r) { r.schedule.time = "24:00"; }, B::RoutineTime},
      {"9:30", [](AgentBotRoutine& r) { r.schedule.time = "9:30"; }, B::RoutineTime},
      {"12:60", [](AgentBotRoutine& r) { r.schedule.time = "12:60"; }, B::RoutineTime},
      {"23:59", [](AgentBotRoutine& r) { r.schedule.time = "23:59"; }, B::Valid},
      {"hourly needs no time",
       [](AgentBotRoutine& r) {
         r.schedule = {RoutineScheduleKind::Hourly, ""};
       },
       B::Valid},
      {"weekly needs a time",
       [](AgentBotRoutine& r) {
         r.schedule = {RoutineScheduleKind::Weekly, ""};
       },
       B::RoutineTime},
      {"unknown zone", [](AgentBotRoutine& r) { r.time_zone = "Mars/Olympus"; }, B::RoutineTimeZone},
      {"empty zone", [](AgentBotRoutine& r) { r.time_zone = ""; }, B::RoutineTimeZone},
      {"UTC", [](AgentBotRoutine& r) { r.time_zone = "UTC"; }, B::Valid},
      {"timeout 0", [](AgentBotRoutine& r) { r.timeout_minutes = 0; }, B::RoutineTimeout},
      {"timeout 121", [](AgentBotRoutine& r) { r.timeout_minutes = 121; }, B::RoutineTimeout},
      {"timeout 120", [](AgentBotRoutine& r) { r.timeout_minutes = 120; }, B::Valid},
      {"bad device", [](AgentBotRoutine& r) { r.device_id = "dev ice"; }, B::RoutineDeviceId},
      {"good device", [](AgentBotRoutine& r) { r.device_id = "mac-01"; }, B::Valid},
  };
  for (const auto& c : cases) {
    AgentBotRoutine routine = daily_routine();
    c.change(routine);
    EXPECT_EQ(check_routine_fields(routine), c.expected) << c.what;
  }
}

TEST(BotChecks, ProgressEntries) {
  using P = ProgressCheck;
  EXPECT_EQ(check_agent_text_entry("msg-123", std::nullopt), P::Accepted);
  EXPECT_EQ(check_agent_text_entry("x<KORVELL_note", std::nullopt), P::BadCursor);
  EXPECT_EQ(check_agent_text_entry("</Korvell_x>", std::nullopt), P::BadCursor);
  EXPECT_EQ(check_agent_text_entry(std::string(257, 'c'), std::nullopt), P::BadCursor);
  EXPECT_EQ(check_agent_text_entry(std::string(256, 'c'), std::nullopt), P::Accepted);
  EXPECT_EQ(check_agent_text_entry("tab\there", std::nullopt), P::BadCursor);
  EXPECT_EQ(check_agent_text_entry("", std::nullopt), P::BadCursor);
  EXPECT_EQ(check_agent_text_entry(std::nullopt, std::string(2049, 'n')), P::BadCheckpoint);
  EXPECT_EQ(check_agent_text_entry(std::nullopt, std::string(2048, 'n')), P::Accepted);
  EXPECT_EQ(check_agent_text_entry(std::nullopt, "next: row 40 \u202E"), P::BadCheckpoint);
  EXPECT_EQ(check_agent_text_entry("bad\x01", "fine"), P::BadCursor);
  EXPECT_EQ(check_agent_text_entry("ok", "Done up to row 40."), P::Accepted);
}

}  // namespace
}  // namespace korvell::connector_kit
