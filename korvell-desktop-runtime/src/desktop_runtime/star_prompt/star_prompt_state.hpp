// The state behind the prompt that asks the user to star the project: shown
// at most twice, never in the launch that first recorded the state, not
// before 3 days after it, only after a first real use (an import or a table
// run), and never again once the user starred or declined.
//
// "star-prompt.json" in the data folder, compact, members in this order:
//   {"first_seen_at":<seconds|null>,"used_at":<seconds|null>,
//    "prompt":"none"|{"snoozed":{"until":<seconds>}}|"done","prompts_shown":<0-255>}
// Readers take at most 4,096 bytes; every member may be missing (none, none,
// "none", 0); other members are ignored; a repeated member, a count outside
// 0-255, another prompt word (the bare "snoozed" too) or trailing text makes
// the file unreadable, which reads as the defaults. Also read: {"none":null}
// and {"done":null} for the prompt, {"snoozed":[<until>]}, and the record as
// the array [first_seen_at, used_at, prompt, prompts_shown].
// Times are whole seconds since the Unix epoch; a clock before it reads as 0.
//
// Thread-safe: one lock guards the state, the data folder and the fresh
// flag, and is held while the file is written; analytics events are sent
// after it is released.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "desktop_runtime/settings/time_and_random.hpp"
#include "desktop_runtime/telemetry/telemetry_events.hpp"

namespace korvell::desktop_runtime {

inline constexpr std::string_view kStarPromptFile = "star-prompt.json";
inline constexpr std::uint64_t kStarPromptFirstDelaySeconds = 259'200;  // 3 days
inline constexpr std::uint64_t kStarPromptSnoozeSeconds = 2'592'000;    // 30 days
inline constexpr std::uint8_t kStarPromptMaxShowings = 2;

struct StarPrompt {
  enum class Kind : std::uint8_t { none, snoozed, done };
  Kind kind = Kind::none;
  std::uint64_t until = 0;  // snoozed only
  bool operator==(const StarPrompt&) const = default;
};

struct StarState {
  std::optional<std::uint64_t> first_seen_at;
  std::optional<std::uint64_t> used_at;
  StarPrompt prompt;
  std::uint8_t prompts_shown = 0;
  bool operator==(const StarState&) const = default;
};

// Where the user chose to star, with its analytics value.
enum class StarClickSurface : std::uint8_t { settings = 0, help_menu = 1, title_bar = 2, prompt = 3 };
std::string_view star_click_surface_name(StarClickSurface surface);

std::optional<StarState> parse_star_state(std::string_view text);
std::string star_state_text(const StarState& state);
// Creates the folder, writes a temporary file and renames it into place.
std::expected<void, std::string> save_star_prompt_state(const std::filesystem::path& data_dir, const StarState& state);

class StarPromptState {
 public:
  using Track = std::function<void(const TelemetryEvent&)>;
  // `track` defaults to the process's analytics client.
  explicit StarPromptState(WallClock wall = system_wall_clock(), Track track = {});

  // Start-up, before the window: reads the file (any fault: the defaults),
  // records `first_seen_at` and saves at once when it is missing.
  void load(const std::filesystem::path& data_dir);
  // Once per window build: whether the window shows the prompt card.
  bool evaluate();
  // While the prompt is not done, the card and the sidebar entry show.
  bool is_open();
  // "Star on GitHub" from any surface.
  void star(StarClickSurface surface);
  // "Maybe later".
  void snooze(model::ClockReading time);
  // "Don't ask again".
  void dismiss();
  // A first real use (an import or a table run went through).
  void mark_used(model::ClockReading time);

  StarState state();

 private:
  struct Loaded {
    StarState state;
    std::optional<std::filesystem::path> data_dir;
    bool fresh = true;
  };
  // REQUIRES: mutex_ held. Installs the defaults when nothing was loaded.
  Loaded& loaded_locked();
  // REQUIRES: mutex_ held. Saves when the state changed from `before`.
  void save_if_changed_locked(const StarState& before);

  WallClock wall_;
  Track track_;
  std::mutex mutex_;
  std::optional<Loaded> loaded_;
};

StarPromptState& process_star_prompt();
void load_star_prompt_state(const std::filesystem::path& data_dir);
bool evaluate_star_prompt();
bool star_prompt_open();
void update_star_prompt(StarClickSurface surface);
void snooze_star_prompt(model::ClockReading time);
void dismiss_star_prompt();
void mark_star_prompt_used(model::ClockReading time);

}  // namespace korvell::desktop_runtime
