#include <gtest/gtest.h>

#include <fstream>

#include "desktop_runtime/star_prompt/star_prompt_state.hpp"
#include "platform/files/read_file.hpp"
#include "temp_folder.hpp"

namespace korvell::desktop_runtime {
namespace {

using Kind = StarPrompt::Kind;

constexpr std::uint64_t kStart = 1'700'000'000;

TEST(StarStateFile, ReadingRules) {
  struct Case {
    std::string text;
    std::optional<StarState> state;
  };
  const Case cases[] = {
      {"{}", StarState{}},
      {R"({"first_seen_at":5,"used_at":null,"prompt":"none","prompts_shown":0})", StarState{5}},
      {R"({"prompt":{"snoozed":{"until":9}},"prompts_shown":1,"extra":[1]})",
       StarState{std::nullopt, std::nullopt, {Kind::snoozed, 9}, 1}},
      {R"({"prompt":{"snoozed":[9]}})", StarState{std::nullopt, std::nullopt, {Kind::snoozed, 9}}},
      {R"({"prompt":{"done":null}})", StarState{std::nullopt, std::nullopt, {Kind::done}}},
      {R"({"prompt":{"none":null}})", StarState{}},
      {R"([1,2,"done",2])", StarState{1, 2, {Kind::done}, 2}},
      {R"({"prompts_shown":255})", StarState{std::nullopt, std::nullopt, {}, 255}},
      {R"({"prompts_shown":256})", std::nullopt},
      {R"({"prompts_shown":-1})", std::nullopt},
      {R"({"prompt":"snoozed"})", std::nullopt},
      {R"({"prompt":"later"})", std::nullopt},
      {R"({"prompt":{"later":null}})", std::nullopt},
      {R"({"prompt":{"snoozed":{}}})", std::nullopt},
      {R"({"prompt":{"snoozed":{"until":1,"until":2}}})", std::nullopt},
      {R"({"used_at":1,"used_at":1})", std::nullopt},
      {R"({"used_at":1.5})", std::nullopt},
      {R"([1,2,"done"])", std::nullopt},
      {R"({} {})", std::nullopt},
      {"\"x\"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_star_state(c.text), c.state) << c.text;

  StarState state{kStart, std::nullopt, {Kind::snoozed, 7}, 1};
  EXPECT_EQ(star_state_text(state),
            R"({"first_seen_at":1700000000,"used_at":null,"prompt":{"snoozed":{"until":7}},"prompts_shown":1})");
  EXPECT_EQ(parse_star_state(star_state_text(state)), state);
  EXPECT_EQ(star_state_text(StarState{1, 2, {Kind::done}, 2}),
            R"({"first_seen_at":1,"used_at":2,"prompt":"done","prompts_shown":2})");
}

struct StarFixture {
  testing::TempFolder temp;
  std::uint64_t now = kStart;
  bool before_epoch = false;
  std::vector<std::string> events;  // name, or name:surface
  StarPromptState prompt{[this] {
                           return model::ClockReading{before_epoch, now, 0};
                         },
                         [this](const TelemetryEvent& e) {
                           const auto* surface = e.properties.find("surface");
                           events.push_back(surface ? e.name + ":" + surface->as_string() : e.name);
                         }};

  std::filesystem::path file() const { return temp.path() / kStarPromptFile; }
  std::optional<StarState> stored() const {
    auto text = platform::files::read_text_file(file(), 4096);
    return text ? parse_star_state(*text) : std::nullopt;
  }
  void write(const std::string& text) { std::ofstream(file(), std::ios::binary | std::ios::trunc) << text; }
  model::ClockReading at(std::uint64_t seconds) const { return {false, seconds, 0}; }
};

TEST(StarPrompt, FirstLaunchRecordsTheTimeAndNeverPrompts) {
  for (const std::string existing : {"", "{}"}) {
    StarFixture f;
    if (!existing.empty()) f.write(existing);
    f.prompt.load(f.temp.path());
    EXPECT_EQ(f.stored(), (StarState{kStart}));
    f.prompt.mark_used(f.at(kStart + 10));
    f.now += 400'000;
    EXPECT_FALSE(f.prompt.evaluate()) << "never in the launch that first recorded the state";
    EXPECT_TRUE(f.prompt.is_open());
  }
}

TEST(StarPrompt, ShowsAfterThreeDaysAndAUseAtMostTwice) {
  StarFixture f;
  f.write(star_state_text(StarState{kStart, kStart + 5}));
  f.prompt.load(f.temp.path());
  f.now = kStart + kStarPromptFirstDelaySeconds - 1;
  EXPECT_FALSE(f.prompt.evaluate());
  f.now += 1;
  EXPECT_TRUE(f.prompt.evaluate());
  EXPECT_EQ(f.stored(), (StarState{kStart, kStart + 5, {Kind::snoozed, f.now + kStarPromptSnoozeSeconds}, 1}));
  EXPECT_FALSE(f.prompt.evaluate());  // snoozed
  f.now += kStarPromptSnoozeSeconds;
  EXPECT_TRUE(f.prompt.evaluate());  // ignored: shown again 30 days later
  f.now += kStarPromptSnoozeSeconds;
  EXPECT_FALSE(f.prompt.evaluate());  // never a third time
  EXPECT_EQ(f.stored()->prompts_shown, 2);
  EXPECT_EQ(f.events, (std::vector<std::string>{"star_prompt_shown", "star_prompt_shown"}));

  StarFixture unused;
  unused.write(star_state_text(StarState{kStart}));
  unused.prompt.load(unused.temp.path());
  unused.now += 10 * kStarPromptSnoozeSeconds;
  EXPECT_FALSE(unused.prompt.evaluate()) << "no prompt before a first use";
}

TEST(StarPrompt, ChoicesAndWhatTheyWrite) {
  StarFixture f;
  f.write(star_state_text(StarState{kStart, kStart}));
  f.prompt.load(f.temp.path());
  f.prompt.snooze(f.at(kStart + 100));
  EXPECT_EQ(f.stored()->prompt, (StarPrompt{Kind::snoozed, kStart + 100 + kStarPromptSnoozeSeconds}));
  f.prompt.dismiss();
  EXPECT_EQ(f.stored()->prompt.kind, Kind::done);
  EXPECT_FALSE(f.prompt.is_open());
  // Once done, nothing changes and nothing is written.
  std::filesystem::remove(f.file());
  f.prompt.snooze(f.at(kStart + 200));
  f.prompt.star(StarClickSurface::help_menu);
  f.prompt.dismiss();
  f.prompt.mark_used(f.at(kStart + 300));
  EXPECT_FALSE(std::filesystem::exists(f.file()));
  EXPECT_EQ(f.prompt.state().prompt.kind, Kind::done);
  EXPECT_EQ(f.events, (std::vector<std::string>{"star_clicked:help_menu"}));  // sent even when already done
}

TEST(StarPrompt, UseMarkIsWrittenOnce) {
  StarFixture f;
  f.write(star_state_text(StarState{kStart}));
  f.prompt.load(f.temp.path());
  f.prompt.mark_used(f.at(kStart + 7));
  EXPECT_EQ(f.stored()->used_at, kStart + 7);
  std::filesystem::remove(f.file());
  f.prompt.mark_used(f.at(kStart + 8));
  EXPECT_FALSE(std::filesystem::exists(f.file()));
  EXPECT_EQ(f.prompt.state().used_at, kStart + 7);

  // Nothing loaded at start: the defaults, in memory only.
  StarFixture unloaded;
  unloaded.prompt.mark_used(unloaded.at(5));
  EXPECT_EQ(unloaded.prompt.state(), (StarState{std::nullopt, 5}));
  EXPECT_TRUE(unloaded.prompt.is_open());
  unloaded.prompt.star(StarClickSurface::title_bar);
  EXPECT_FALSE(unloaded.prompt.is_open());
  EXPECT_FALSE(std::filesystem::exists(unloaded.file()));
}

TEST(StarPrompt, UnreadableFilesRestartTheSchedule) {
  for (const std::string& text : {std::string(R"({"prompts_shown":256})"), std::string(R"({"prompt":"snoozed"})"),
                                  R"({"first_seen_at":1,"x":")" + std::string(4096, 'a') + "\"}"}) {
    StarFixture f;
    f.write(text);
    f.prompt.load(f.temp.path());
    EXPECT_EQ(f.stored(), (StarState{kStart})) << text.substr(0, 40);
  }
}

TEST(StarPrompt, ClockBefore1970ReadsAsZero) {
  StarFixture f;
  f.before_epoch = true;
  f.prompt.load(f.temp.path());
  EXPECT_EQ(f.stored()->first_seen_at, 0u);
  f.prompt.mark_used(model::ClockReading{true, 99, 0});
  EXPECT_EQ(f.stored()->used_at, 0u);

  // A snooze until 0 is due once the other conditions hold.
  StarFixture g;
  g.write(star_state_text(StarState{1, 1, {Kind::snoozed, 0}, 1}));
  g.prompt.load(g.temp.path());
  EXPECT_TRUE(g.prompt.evaluate());
}

}  // namespace
}  // namespace korvell::desktop_runtime
