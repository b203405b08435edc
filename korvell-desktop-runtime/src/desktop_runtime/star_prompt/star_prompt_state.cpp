#include "desktop_runtime/star_prompt/star_prompt_state.hpp"

#include <limits>

#include "desktop_runtime/settings/small_json_file.hpp"
#include "desktop_runtime/telemetry/telemetry_client.hpp"
#include "platform/files/read_file.hpp"
#include "platform/json/read.hpp"
#include "platform/json/write.hpp"

namespace korvell::desktop_runtime {
namespace {

using platform::json::Object;
using platform::json::Value;

constexpr std::size_t kStarPromptFileCap = 4096;

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// A time member: null is none; false when it is neither null nor a u64.
bool read_time(const Value* value, std::optional<std::uint64_t>& out) {
  if (value == nullptr || value->is_null()) return true;
  auto number = value->if_number() ? value->as_number().as_u64() : std::nullopt;
  if (!number) return false;
  out = *number;
  return true;
}

std::optional<StarPrompt> read_prompt(const Value& value) {
  if (const auto* word = value.if_string()) {
    if (*word == "none") return StarPrompt{};
    if (*word == "done") return StarPrompt{StarPrompt::Kind::done};
    return std::nullopt;
  }
  const auto* object = value.if_object();
  if (object == nullptr || object->size() != 1) return std::nullopt;
  const auto& [variant, content] = *object->begin();
  if ((variant == "none" || variant == "done") && content.is_null()) {
    return StarPrompt{variant == "done" ? StarPrompt::Kind::done : StarPrompt::Kind::none};
  }
  if (variant != "snoozed") return std::nullopt;
  const Value* until = nullptr;
  if (const auto* elements = content.if_array()) {
    if (elements->size() != 1) return std::nullopt;
    until = &elements->front();
  } else if (const auto* members = content.if_object()) {
    if (has_repeated_member(*members)) return std::nullopt;
    until = members->find("until");
  }
  std::optional<std::uint64_t> time;
  if (until == nullptr || until->is_null() || !read_time(until, time)) return std::nullopt;
  return StarPrompt{StarPrompt::Kind::snoozed, *time};
}

bool read_count(const Value* value, std::uint8_t& out) {
  if (value == nullptr) return true;
  auto number = value->if_number() ? value->as_number().as_u64() : std::nullopt;
  if (!number || *number > 255) return false;
  out = static_cast<std::uint8_t>(*number);
  return true;
}

Value time_value(const std::optional<std::uint64_t>& time) { return time ? Value(*time) : Value(nullptr); }

}  // namespace

std::string_view star_click_surface_name(StarClickSurface surface) {
  switch (surface) {
    case StarClickSurface::settings:
      return "settings";
    case StarClickSurface::help_menu:
      return "help_menu";
    case StarClickSurface::title_bar:
      return "title_bar";
    case StarClickSurface::prompt:
      return "prompt";
  }
  return "settings";
}

std::optional<StarState> parse_star_state(std::string_view text) {
  auto value = platform::json::parse(text, {.duplicates = platform::json::DuplicateMembers::KeepAll});
  if (!value) return std::nullopt;
  const Value *first = nullptr, *used = nullptr, *prompt = nullptr, *shown = nullptr;
  if (const auto* fields = value->if_array()) {
    if (fields->size() != 4) return std::nullopt;
    first = &(*fields)[0];
    used = &(*fields)[1];
    prompt = &(*fields)[2];
    shown = &(*fields)[3];
  } else if (const auto* object = value->if_object()) {
    if (has_repeated_member(*object)) return std::nullopt;
    first = object->find("first_seen_at");
    used = object->find("used_at");
    prompt = object->find("prompt");
    shown = object->find("prompts_shown");
  } else {
    return std::nullopt;
  }
  StarState state;
  if (!read_time(first, state.first_seen_at) || !read_time(used, state.used_at) ||
      !read_count(shown, state.prompts_shown)) {
    return std::nullopt;
  }
  if (prompt != nullptr) {
    auto read = read_prompt(*prompt);
    if (!read) return std::nullopt;
    state.prompt = *read;
  }
  return state;
}

std::string star_state_text(const StarState& state) {
  Value prompt = state.prompt.kind == StarPrompt::Kind::snoozed
                     ? Value(Object{{"snoozed", Object{{"until", state.prompt.until}}}})
                     : Value(state.prompt.kind == StarPrompt::Kind::done ? "done" : "none");
  return platform::json::write(Value(Object{{"first_seen_at", time_value(state.first_seen_at)},
                                            {"used_at", time_value(state.used_at)},
                                            {"prompt", std::move(prompt)},
                                            {"prompts_shown", static_cast<std::uint64_t>(state.prompts_shown)}}));
}

std::expected<void, std::string> save_star_prompt_state(const std::filesystem::path& data_dir, const StarState& state) {
  return write_small_file(data_dir / kStarPromptFile, star_state_text(state));
}

StarPromptState::StarPromptState(WallClock wall, Track track) : wall_(std::move(wall)), track_(std::move(track)) {
  if (!track_) track_ = [](const TelemetryEvent& event) { track_event(event); };
}

StarPromptState::Loaded& StarPromptState::loaded_locked() {
  if (!loaded_) loaded_.emplace();
  return *loaded_;
}

void StarPromptState::save_if_changed_locked(const StarState& before) {
  auto& loaded = loaded_locked();
  if (loaded.state == before || !loaded.data_dir) return;
  // A failed save is dropped: memory keeps the change for the next save.
  (void)save_star_prompt_state(*loaded.data_dir, loaded.state);
}

void StarPromptState::load(const std::filesystem::path& data_dir) {
  const std::uint64_t now = whole_seconds(wall_());
  std::optional<StarState> read;
  if (auto text = platform::files::read_text_file(data_dir / kStarPromptFile, kStarPromptFileCap)) {
    read = parse_star_state(*text);
  }
  StarState state = read.value_or(StarState{});
  bool fresh = false;
  if (!state.first_seen_at) {
    state.first_seen_at = now;
    fresh = true;
    (void)save_star_prompt_state(data_dir, state);
  }
  std::lock_guard guard(mutex_);
  loaded_ = Loaded{state, data_dir, fresh};
}

bool StarPromptState::evaluate() {
  const std::uint64_t now = whole_seconds(wall_());
  bool due = false;
  {
    std::lock_guard guard(mutex_);
    auto& loaded = loaded_locked();
    const StarState before = loaded.state;
    auto& s = loaded.state;
    bool prompt_allows = s.prompt.kind == StarPrompt::Kind::none ||
                         (s.prompt.kind == StarPrompt::Kind::snoozed && now >= s.prompt.until);
    due = s.first_seen_at && s.used_at && !loaded.fresh && s.prompts_shown < kStarPromptMaxShowings &&
          now >= saturating_add(*s.first_seen_at, kStarPromptFirstDelaySeconds) && prompt_allows;
    if (due) {
      ++s.prompts_shown;
      s.prompt = StarPrompt{StarPrompt::Kind::snoozed, saturating_add(now, kStarPromptSnoozeSeconds)};
    }
    save_if_changed_locked(before);
  }
  if (due) track_(star_prompt_shown_event());
  return due;
}

bool StarPromptState::is_open() {
  std::lock_guard guard(mutex_);
  return loaded_locked().state.prompt.kind != StarPrompt::Kind::done;
}

void StarPromptState::star(StarClickSurface surface) {
  {
    std::lock_guard guard(mutex_);
    const StarState before = loaded_locked().state;
    loaded_locked().state.prompt = StarPrompt{StarPrompt::Kind::done};
    save_if_changed_locked(before);
  }
  track_(star_clicked_event(star_click_surface_name(surface)));
}

void StarPromptState::snooze(model::ClockReading time) {
  std::lock_guard guard(mutex_);
  auto& s = loaded_locked().state;
  const StarState before = s;
  if (s.prompt.kind != StarPrompt::Kind::done) {
    s.prompt = StarPrompt{StarPrompt::Kind::snoozed, saturating_add(whole_seconds(time), kStarPromptSnoozeSeconds)};
  }
  save_if_changed_locked(before);
}

void StarPromptState::dismiss() {
  std::lock_guard guard(mutex_);
  const StarState before = loaded_locked().state;
  loaded_locked().state.prompt = StarPrompt{StarPrompt::Kind::done};
  save_if_changed_locked(before);
}

void StarPromptState::mark_used(model::ClockReading time) {
  std::lock_guard guard(mutex_);
  auto& s = loaded_locked().state;
  const StarState before = s;
  if (!s.used_at) s.used_at = whole_seconds(time);
  save_if_changed_locked(before);
}

StarState StarPromptState::state() {
  std::lock_guard guard(mutex_);
  return loaded_locked().state;
}

StarPromptState& process_star_prompt() {
  static StarPromptState state;
  return state;
}

void load_star_prompt_state(const std::filesystem::path& data_dir) { process_star_prompt().load(data_dir); }
bool evaluate_star_prompt() { return process_star_prompt().evaluate(); }
bool star_prompt_open() { return process_star_prompt().is_open(); }
void update_star_prompt(StarClickSurface surface) { process_star_prompt().star(surface); }
void snooze_star_prompt(model::ClockReading time) { process_star_prompt().snooze(time); }
void dismiss_star_prompt() { process_star_prompt().dismiss(); }
void mark_star_prompt_used(model::ClockReading time) { process_star_prompt().mark_used(time); }

}  // namespace korvell::desktop_runtime
