// Relative dates of date filters ("past_7_days", "this_quarter", ...):
// the preset list with keys and labels, the resolution of a key to calendar
// dates in the workspace's time zone and week, the rewrite of a relative-date
// condition into a plain date condition, the UTC-millisecond bounds of every
// date condition, and the check of what a user typed into a date filter.
// Nothing here reads a clock: the caller passes the current instant.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "model/date_time.hpp"
#include "model/filter_spec.hpp"
#include "model/model_error.hpp"

namespace korvell::query {

struct RelativeDateContext {
  std::int64_t now_utc_ms = 0;
  std::string time_zone = "UTC";  // an IANA name; one the database lacks reads as UTC
  unsigned first_weekday = 1;     // ISO: 1 Monday, 7 Sunday, 6 Saturday
};

// The context the checks use so that only a key and its pairing are judged.
RelativeDateContext fixed_check_context();

struct RelativeDatePreset {
  std::string_view label;
  std::string_view pattern;  // holds "{n}" where the count stands
  bool has_count = false;
};

std::span<const RelativeDatePreset> relative_date_presets();

struct ParsedRelativeDateKey {
  const RelativeDatePreset* preset = nullptr;
  std::optional<std::uint32_t> count;
};

std::optional<ParsedRelativeDateKey> parse_relative_date_key(std::string_view key);
std::string render_relative_date_key(const RelativeDatePreset& preset, std::uint32_t count);
std::string relative_date_label(const RelativeDatePreset& preset, std::uint32_t count);
std::optional<std::string> relative_date_key_label(std::string_view key);

// A closed range of dates, or (open) every date up to and including `last`.
struct RelativeDateRange {
  std::optional<model::CivilDate> first;  // none for the open range
  model::CivilDate last;
};

model::ModelResult<RelativeDateRange> resolve_relative_date(std::string_view key, const RelativeDateContext& context);

struct DateCondition {
  model::FilterOperator op;
  model::FilterValue value;  // Date or DateRange
};
model::ModelResult<DateCondition> relative_date_condition(model::FilterOperator op, std::string_view key,
                                                          const RelativeDateContext& context);

struct DateConditionRange {
  std::optional<std::int64_t> start_utc_ms;  // inclusive
  std::optional<std::int64_t> end_utc_ms;    // exclusive
  bool negated = false;
};
model::ModelResult<DateConditionRange> date_condition_range(model::FilterOperator op, const model::FilterValue& value,
                                                            std::string_view time_zone);

// None when the input can be saved, else the message for the user.
std::optional<std::string_view> check_date_filter_input(model::FilterOperator op, const model::FilterValue& value);

// "YYYY-MM-DD".
std::string format_civil_date(const model::CivilDate& date);

}  // namespace korvell::query
