#include "query/filter/relative_date.hpp"

#include <array>
#include <charconv>
#include <chrono>
#include <limits>

#include <date/tz.h>
#include <fmt/format.h>

#include "query/filter/filter_model.hpp"

namespace korvell::query {

using model::CivilDate;
using model::FilterOperator;
using model::FilterValue;
using model::ModelError;
using model::ModelResult;

namespace {

constexpr std::array<RelativeDatePreset, 15> kPresets = {{
    {"Today", "today", false},
    {"Yesterday", "yesterday", false},
    {"Last N days", "past_{n}_days", true},
    {"N days ago", "ago_{n}_days", true},
    {"N weeks ago", "ago_{n}_weeks", true},
    {"N months ago", "ago_{n}_months", true},
    {"This week", "this_week", false},
    {"Last week", "last_week", false},
    {"This month", "this_month", false},
    {"Last month", "last_month", false},
    {"This quarter", "this_quarter", false},
    {"Last quarter", "last_quarter", false},
    {"This year", "this_year", false},
    {"Last year", "last_year", false},
    {"Older than N days", "older_{n}_days", true},
}};

constexpr std::int64_t kMinYear = -9999;
constexpr std::int64_t kMaxYear = 9999;

auto fail(std::string_view label) { return std::unexpected(ModelError::invalid_value(std::string(label))); }

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  std::size_t at = 0;
  while ((at = text.find(from, at)) != std::string::npos) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

bool in_calendar(std::int64_t days) {
  const CivilDate d = model::civil_from_days(days);
  return d.year >= kMinYear && d.year <= kMaxYear;
}

std::int64_t days_of(const CivilDate& d) { return model::days_from_civil(d.year, d.month, d.day); }

// Months added keep the day of the month, clamped to the month's last day.
std::optional<CivilDate> add_months(const CivilDate& d, std::int64_t months) {
  const std::int64_t index = d.year * 12 + static_cast<std::int64_t>(d.month - 1) + months;
  std::int64_t year = index >= 0 ? index / 12 : -((-index + 11) / 12);
  const unsigned month = static_cast<unsigned>(index - year * 12) + 1;
  if (year < kMinYear || year > kMaxYear) return std::nullopt;
  return CivilDate{year, month, std::min(d.day, model::days_in_month(year, month))};
}

std::optional<CivilDate> add_days(const CivilDate& d, std::int64_t days) {
  const std::int64_t n = days_of(d) + days;
  if (!in_calendar(n)) return std::nullopt;
  return model::civil_from_days(n);
}

std::optional<CivilDate> add_units(const CivilDate& d, std::string_view unit, std::int64_t count) {
  if (unit == "days") return add_days(d, count);
  if (unit == "weeks") return add_days(d, count * 7);
  if (unit == "months") return add_months(d, count);
  if (unit == "years") return add_months(d, count * 12);
  return std::nullopt;
}

const date::time_zone* zone_named(std::string_view name) {
  if (const date::time_zone* z = model::find_time_zone(name)) return z;
  return model::find_time_zone("UTC");
}

ModelResult<CivilDate> today_of(const RelativeDateContext& context) {
  using namespace std::chrono;
  const std::int64_t seconds =
      context.now_utc_ms >= 0 ? context.now_utc_ms / 1000 : -((-context.now_utc_ms + 999) / 1000);
  // Outside what the zone database places reliably.
  constexpr std::int64_t kLimit = 253402300799;  // 9999-12-31T23:59:59Z
  if (seconds < -kLimit || seconds > kLimit) return fail("filter relative date");
  const date::time_zone* zone = zone_named(context.time_zone);
  const sys_seconds at{std::chrono::seconds{seconds}};
  const auto info = zone->get_info(at);
  const std::int64_t local = seconds + info.offset.count();
  const std::int64_t days = local >= 0 ? local / 86400 : -((-local + 86399) / 86400);
  if (!in_calendar(days)) return fail("filter relative date");
  return model::civil_from_days(days);
}

std::optional<std::int64_t> signed_count(std::string_view text) {
  if (text.empty()) return std::nullopt;
  bool negative = false;
  if (text[0] == '+' || text[0] == '-') {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::int64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return negative ? -n : n;
}

// The period of `unit` holding today, moved back by `shift` periods.
std::optional<RelativeDateRange> calendar_period(const CivilDate& today, std::string_view unit, std::int64_t shift,
                                                 unsigned first_weekday) {
  std::optional<CivilDate> start;
  std::int64_t months = 0;
  if (unit == "week") {
    const std::int64_t days = days_of(today);
    // 1970-01-01 was a Thursday (ISO 4).
    const std::int64_t weekday = ((days % 7) + 7 + 3) % 7 + 1;
    const std::int64_t back = (weekday - static_cast<std::int64_t>(first_weekday) + 7) % 7;
    start = add_days(today, -back - 7 * shift);
    if (!start) return std::nullopt;
    auto last = add_days(*start, 6);
    if (!last) return std::nullopt;
    return RelativeDateRange{start, *last};
  }
  if (unit == "month") {
    start = CivilDate{today.year, today.month, 1};
    months = 1;
  } else if (unit == "quarter") {
    start = CivilDate{today.year, (today.month - 1) / 3 * 3 + 1, 1};
    months = 3;
  } else if (unit == "year") {
    start = CivilDate{today.year, 1, 1};
    months = 12;
  } else {
    return std::nullopt;
  }
  start = add_months(*start, -months * shift);
  if (!start) return std::nullopt;
  auto next = add_months(*start, months);
  if (!next) return std::nullopt;
  auto last = add_days(*next, -1);
  if (!last) return std::nullopt;
  return RelativeDateRange{start, *last};
}

ModelResult<std::int64_t> day_start_utc_ms(const CivilDate& d, const date::time_zone* zone) {
  using namespace std::chrono;
  const std::int64_t days = days_of(d);
  if (!in_calendar(days)) return fail("filter date");
  const date::local_seconds local{seconds{days * 86400}};
  // A midnight the zone skips maps to the instant the day begins; a repeated
  // one to its earlier reading.
  const auto sys = zone->to_sys(local, date::choose::earliest);
  return static_cast<std::int64_t>(sys.time_since_epoch().count()) * 1000;
}

ModelResult<CivilDate> read_date(std::string_view text) {
  auto d = parse_filter_date(text);
  if (!d) return fail("filter date");
  return *d;
}

}  // namespace

RelativeDateContext fixed_check_context() { return RelativeDateContext{0, "UTC", 1}; }

std::span<const RelativeDatePreset> relative_date_presets() { return kPresets; }

std::string format_civil_date(const CivilDate& date) {
  if (date.year < 0) return fmt::format("-{:04}-{:02}-{:02}", -date.year, date.month, date.day);
  return fmt::format("{:04}-{:02}-{:02}", date.year, date.month, date.day);
}

std::optional<ParsedRelativeDateKey> parse_relative_date_key(std::string_view key) {
  for (const auto& preset : kPresets) {
    if (!preset.has_count) {
      if (key == preset.pattern) return ParsedRelativeDateKey{&preset, std::nullopt};
      continue;
    }
    const std::size_t at = preset.pattern.find("{n}");
    const std::string_view prefix = preset.pattern.substr(0, at);
    const std::string_view suffix = preset.pattern.substr(at + 3);
    if (key.size() < prefix.size() + suffix.size() || !key.starts_with(prefix) || !key.ends_with(suffix)) continue;
    std::string_view middle = key.substr(prefix.size(), key.size() - prefix.size() - suffix.size());
    if (!middle.empty() && middle[0] == '+') middle.remove_prefix(1);
    if (middle.empty()) continue;
    std::uint32_t count = 0;
    auto [end, ec] = std::from_chars(middle.data(), middle.data() + middle.size(), count);
    if (ec != std::errc() || end != middle.data() + middle.size()) continue;
    if (render_relative_date_key(preset, count) != key) continue;
    return ParsedRelativeDateKey{&preset, count};
  }
  return std::nullopt;
}

std::string render_relative_date_key(const RelativeDatePreset& preset, std::uint32_t count) {
  return replace_all(std::string(preset.pattern), "{n}", std::to_string(count));
}

std::string relative_date_label(const RelativeDatePreset& preset, std::uint32_t count) {
  if (!preset.has_count) return std::string(preset.label);
  std::string label = replace_all(std::string(preset.label), "N", std::to_string(count));
  if (count == 1) {
    label = replace_all(std::move(label), "s ", " ");
    label = replace_all(std::move(label), "days", "day");
  }
  return label;
}

std::optional<std::string> relative_date_key_label(std::string_view key) {
  auto parsed = parse_relative_date_key(key);
  if (!parsed) return std::nullopt;
  return relative_date_label(*parsed->preset, parsed->count.value_or(1));
}

ModelResult<RelativeDateRange> resolve_relative_date(std::string_view key, const RelativeDateContext& context) {
  auto today = today_of(context);
  if (!today) return std::unexpected(today.error());
  const auto single = [](std::optional<CivilDate> d) -> ModelResult<RelativeDateRange> {
    if (!d) return fail("filter relative date");
    return RelativeDateRange{d, *d};
  };
  if (key == "today") return single(*today);
  if (key == "yesterday") return single(add_days(*today, -1));
  if (key == "tomorrow") return single(add_days(*today, 1));

  const std::size_t first = key.find('_');
  if (first == std::string_view::npos) return fail("filter relative date");
  const std::string_view head = key.substr(0, first);
  if (head == "this" || head == "last") {
    auto range = calendar_period(*today, key.substr(first + 1), head == "last" ? 1 : 0, context.first_weekday);
    if (!range) return fail("filter relative date");
    return *range;
  }
  const std::string_view rest = key.substr(first + 1);
  const std::size_t second = rest.find('_');
  if (second == std::string_view::npos) return fail("filter relative date");
  auto count = signed_count(rest.substr(0, second));
  const std::string_view unit = rest.substr(second + 1);
  if (!count || *count < 1 || *count > 1000) return fail("filter relative date");
  if (unit != "days" && unit != "weeks" && unit != "months" && unit != "years") return fail("filter relative date");

  if (head == "ago") {
    if (unit == "days") return single(add_days(*today, -*count));
    auto range = calendar_period(*today, unit.substr(0, unit.size() - 1), *count, context.first_weekday);
    if (!range) return fail("filter relative date");
    return *range;
  }
  if (head == "older") {
    if (unit != "days") return fail("filter relative date");
    auto last = add_days(*today, -*count - 1);
    if (!last) return fail("filter relative date");
    return RelativeDateRange{std::nullopt, *last};
  }
  if (head == "past") {
    auto back = add_units(*today, unit, -*count);
    if (!back) return fail("filter relative date");
    auto start = add_days(*back, 1);
    if (!start) return fail("filter relative date");
    return RelativeDateRange{start, *today};
  }
  if (head == "next") {
    auto ahead = add_units(*today, unit, *count);
    if (!ahead) return fail("filter relative date");
    auto last = add_days(*ahead, -1);
    if (!last) return fail("filter relative date");
    return RelativeDateRange{*today, *last};
  }
  return fail("filter relative date");
}

ModelResult<DateCondition> relative_date_condition(FilterOperator op, std::string_view key,
                                                   const RelativeDateContext& context) {
  auto range = resolve_relative_date(key, context);
  if (!range) return std::unexpected(range.error());
  const auto date_value = [](const CivilDate& d) { return FilterValue(FilterValue::Date{format_civil_date(d)}); };
  if (!range->first) {
    if (op == FilterOperator::Is) return DateCondition{FilterOperator::OnOrBefore, date_value(range->last)};
    if (op == FilterOperator::IsNot) return DateCondition{FilterOperator::After, date_value(range->last)};
    return fail("filter condition");
  }
  const CivilDate& first = *range->first;
  const bool single_day = days_of(first) == days_of(range->last);
  switch (op) {
    case FilterOperator::Is:
      if (single_day) return DateCondition{FilterOperator::Is, date_value(first)};
      return DateCondition{FilterOperator::Between, FilterValue(FilterValue::DateRange{
                                                        format_civil_date(first), format_civil_date(range->last)})};
    case FilterOperator::IsNot:
      if (single_day) return DateCondition{FilterOperator::IsNot, date_value(first)};
      return DateCondition{FilterOperator::IsNot, FilterValue(FilterValue::DateRange{format_civil_date(first),
                                                                                     format_civil_date(range->last)})};
    case FilterOperator::Before:
    case FilterOperator::OnOrAfter:
      return DateCondition{op, date_value(first)};
    case FilterOperator::After:
    case FilterOperator::OnOrBefore:
      return DateCondition{op, date_value(range->last)};
    default:
      return fail("filter condition");
  }
}

ModelResult<DateConditionRange> date_condition_range(FilterOperator op, const FilterValue& value,
                                                     std::string_view time_zone) {
  const date::time_zone* zone = zone_named(time_zone);
  const auto start_of = [&](const CivilDate& d, std::int64_t plus_days) -> ModelResult<std::int64_t> {
    auto shifted = add_days(d, plus_days);
    if (!shifted) return fail("filter date");
    return day_start_utc_ms(*shifted, zone);
  };
  if (const auto* date = value.get_if<FilterValue::Date>()) {
    auto d = read_date(date->value);
    if (!d) return std::unexpected(d.error());
    auto day_start = start_of(*d, 0);
    if (!day_start) return std::unexpected(day_start.error());
    auto next_start = start_of(*d, 1);
    if (!next_start) return std::unexpected(next_start.error());
    switch (op) {
      case FilterOperator::Is:
        return DateConditionRange{*day_start, *next_start, false};
      case FilterOperator::IsNot:
        return DateConditionRange{*day_start, *next_start, true};
      case FilterOperator::Before:
        return DateConditionRange{std::nullopt, *day_start, false};
      case FilterOperator::After:
        return DateConditionRange{*next_start, std::nullopt, false};
      case FilterOperator::OnOrBefore:
        return DateConditionRange{std::nullopt, *next_start, false};
      case FilterOperator::OnOrAfter:
        return DateConditionRange{*day_start, std::nullopt, false};
      default:
        return fail("filter condition");
    }
  }
  if (const auto* range = value.get_if<FilterValue::DateRange>()) {
    if (op != FilterOperator::Between && op != FilterOperator::IsNot) return fail("filter condition");
    auto s = read_date(range->start);
    if (!s) return std::unexpected(s.error());
    auto e = read_date(range->end);
    if (!e) return std::unexpected(e.error());
    if (days_of(*e) < days_of(*s)) return fail("filter date range");
    auto start = start_of(*s, 0);
    if (!start) return std::unexpected(start.error());
    auto end = start_of(*e, 1);
    if (!end) return std::unexpected(end.error());
    return DateConditionRange{*start, *end, op == FilterOperator::IsNot};
  }
  return fail("filter condition");
}

std::optional<std::string_view> check_date_filter_input(FilterOperator op, const FilterValue& value) {
  if (const auto* relative = value.get_if<FilterValue::RelativeDate>()) {
    const RelativeDateContext context = fixed_check_context();
    if (relative_date_condition(op, relative->value, context)) return std::nullopt;
    if (resolve_relative_date(relative->value, context)) return "Use is or is not with older than";
    return "Pick a date";
  }
  if (const auto* range = value.get_if<FilterValue::DateRange>()) {
    auto s = parse_filter_date(range->start);
    auto e = parse_filter_date(range->end);
    if (!s || !e) return "Pick both dates";
    if (days_of(*e) < days_of(*s)) return "End is before start";
    return std::nullopt;
  }
  if (const auto* date = value.get_if<FilterValue::Date>()) {
    if (parse_filter_date(date->value)) return std::nullopt;
    return "Pick a date";
  }
  return "Pick a date";
}

}  // namespace korvell::query
