#include "model/date_time.hpp"

#include <array>
#include <charconv>
#include <chrono>
#include <limits>

#include <date/date.h>
#include <date/tz.h>
#include <fmt/format.h>

#include "model/unicode_text.hpp"
#include "platform/unicode/ascii_case.hpp"

namespace korvell::model {

namespace {

using Int128 = __int128;

using platform::unicode::ascii_iequal;

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// A decimal integer as the standard integer readers take it: an optional
// sign ("-" only when allowed), then digits only; out of range fails.
template <typename T>
std::optional<T> parse_integer(std::string_view s, bool allow_minus) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || (allow_minus && s[0] == '-'))) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (!all_digits(s)) return std::nullopt;
  Int128 value = 0;
  for (char c : s) {
    value = value * 10 + (c - '0');
    if (value > Int128(std::numeric_limits<std::uint64_t>::max())) return std::nullopt;
  }
  if (negative) value = -value;
  if (value < Int128(std::numeric_limits<T>::min()) || value > Int128(std::numeric_limits<T>::max())) {
    return std::nullopt;
  }
  return static_cast<T>(value);
}

// Days since the epoch in 128 bits, so that any 64-bit year is safe.
Int128 days_from_civil_wide(Int128 y, unsigned m, unsigned d) {
  y -= m <= 2 ? 1 : 0;
  Int128 era = (y >= 0 ? y : y - 399) / 400;
  auto yoe = static_cast<unsigned>(y - era * 400);
  unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<Int128>(doe) - 719468;
}

std::optional<std::int64_t> checked_ms(Int128 ms) {
  if (ms < Int128(std::numeric_limits<std::int64_t>::min()) || ms > Int128(std::numeric_limits<std::int64_t>::max())) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(ms);
}

std::string format_civil(std::int64_t year, unsigned month, unsigned day) {
  return fmt::format("{:04}-{:02}-{:02}", year, month, day);
}

bool valid_civil(std::int64_t year, int month, int day) {
  return month >= 1 && month <= 12 && day >= 1 &&
         static_cast<unsigned>(day) <= days_in_month(year, static_cast<unsigned>(month));
}

// ISO 8601 extended date-time: date, "T", "t" or a space, hh:mm, optional :ss
// with an optional fraction, then optionally "Z" or an offset ±hh:mm, ±hhmm,
// ±hh. Gives the milliseconds and whether an offset was present.
struct IsoDateTime {
  Int128 utc_ms;
  bool has_offset;
};

std::optional<IsoDateTime> parse_iso_date_time(std::string_view s) {
  // Date: year (4+ digits, optional sign), month and day (2 digits each).
  std::size_t i = 0;
  bool neg_year = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    neg_year = s[i] == '-';
    ++i;
  }
  std::size_t y0 = i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  if (i - y0 < 4 || i - y0 > 9) return std::nullopt;
  auto digits = [&](std::size_t at, std::size_t n) -> std::optional<int> {
    if (at + n > s.size()) return std::nullopt;
    int v = 0;
    for (std::size_t k = at; k < at + n; ++k) {
      if (s[k] < '0' || s[k] > '9') return std::nullopt;
      v = v * 10 + (s[k] - '0');
    }
    return v;
  };
  std::int64_t year = 0;
  for (std::size_t k = y0; k < i; ++k) year = year * 10 + (s[k] - '0');
  if (neg_year) year = -year;
  if (i >= s.size() || s[i] != '-') return std::nullopt;
  auto month = digits(i + 1, 2);
  if (!month || i + 3 >= s.size() || s[i + 3] != '-') return std::nullopt;
  auto day = digits(i + 4, 2);
  if (!day) return std::nullopt;
  i += 6;
  if (!valid_civil(year, *month, *day)) return std::nullopt;
  Int128 ms = days_from_civil_wide(year, static_cast<unsigned>(*month), static_cast<unsigned>(*day)) * kMillisPerDay;
  if (i == s.size()) return IsoDateTime{ms, false};

  if (s[i] != 'T' && s[i] != 't' && s[i] != ' ') return std::nullopt;
  auto hour = digits(i + 1, 2);
  if (!hour || i + 3 >= s.size() || s[i + 3] != ':') return std::nullopt;
  auto minute = digits(i + 4, 2);
  if (!minute || *hour > 23 || *minute > 59) return std::nullopt;
  i += 6;
  int second = 0;
  Int128 frac_ms = 0;
  if (i < s.size() && s[i] == ':') {
    auto sec = digits(i + 1, 2);
    if (!sec || *sec > 59) return std::nullopt;
    second = *sec;
    i += 3;
    if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
      ++i;
      std::size_t f0 = i;
      int scale = 100;
      while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        if (scale > 0) frac_ms += (s[i] - '0') * scale;
        scale /= 10;
        ++i;
      }
      if (i == f0 || i - f0 > 9) return std::nullopt;
    }
  }
  ms += Int128(*hour) * 3'600'000 + Int128(*minute) * 60'000 + Int128(second) * 1000 + frac_ms;
  if (i == s.size()) return IsoDateTime{ms, false};

  if (s[i] == 'Z' || s[i] == 'z') {
    return i + 1 == s.size() ? std::optional(IsoDateTime{ms, true}) : std::nullopt;
  }
  if (s[i] != '+' && s[i] != '-') return std::nullopt;
  int sign = s[i] == '-' ? -1 : 1;
  auto oh = digits(i + 1, 2);
  if (!oh) return std::nullopt;
  i += 3;
  int om = 0;
  if (i < s.size()) {
    if (s[i] == ':') ++i;
    auto m = digits(i, 2);
    if (!m) return std::nullopt;
    om = *m;
    i += 2;
  }
  if (i != s.size() || *oh > 23 || om > 59) return std::nullopt;
  ms -= sign * (Int128(*oh) * 3'600'000 + Int128(om) * 60'000);
  return IsoDateTime{ms, true};
}

constexpr std::array<std::string_view, 12> kMonthNames = {"january",   "february", "march",    "april",
                                                          "may",       "june",     "july",     "august",
                                                          "september", "october",  "november", "december"};
constexpr std::array<std::string_view, 7> kWeekdayNames = {"monday", "tuesday",  "wednesday", "thursday",
                                                           "friday", "saturday", "sunday"};

// Full English name or its first three letters, ASCII case-insensitive.
template <std::size_t N>
std::optional<int> match_name(const std::array<std::string_view, N>& names, std::string_view text) {
  for (std::size_t i = 0; i < N; ++i) {
    if (ascii_iequal(text, names[i]) || ascii_iequal(text, names[i].substr(0, 3))) {
      return static_cast<int>(i);
    }
  }
  return std::nullopt;
}

struct LayoutParts {
  std::optional<std::int8_t> day;
  std::optional<std::int8_t> month;
  std::optional<std::int16_t> year;
  std::optional<std::string_view> time;  // present when a time followed
};

// Splits "<date> <time>" at the first space.
std::pair<std::string_view, std::optional<std::string_view>> split_time(std::string_view s) {
  auto sp = s.find(' ');
  if (sp == std::string_view::npos) return {s, std::nullopt};
  return {s.substr(0, sp), s.substr(sp + 1)};
}

std::optional<LayoutParts> parse_friendly(std::string_view s) {
  auto comma = s.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  if (match_name(kWeekdayNames, trim_unicode(s.substr(0, comma)))) {
    s = trim_unicode(s.substr(comma + 1));
    comma = s.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
  }
  std::string_view month_day = trim_unicode(s.substr(0, comma));
  std::string_view rest = trim_unicode(s.substr(comma + 1));
  auto sp = month_day.find(' ');
  if (sp == std::string_view::npos) return std::nullopt;
  auto month = match_name(kMonthNames, month_day.substr(0, sp));
  if (!month) return std::nullopt;
  LayoutParts parts;
  parts.month = static_cast<std::int8_t>(*month + 1);
  parts.day = parse_integer<std::int8_t>(trim_unicode(month_day.substr(sp + 1)), true);
  auto [year, time] = split_time(rest);
  parts.year = parse_integer<std::int16_t>(year, true);
  parts.time = time;
  return parts;
}

std::optional<LayoutParts> parse_iso_layout(std::string_view s) {
  auto [date_part, time] = split_time(s);
  // A leading sign belongs to the year, not to the separators.
  std::size_t from = (!date_part.empty() && (date_part[0] == '-' || date_part[0] == '+')) ? 1 : 0;
  auto d1 = date_part.find('-', from);
  if (d1 == std::string_view::npos) return std::nullopt;
  auto d2 = date_part.find('-', d1 + 1);
  if (d2 == std::string_view::npos || date_part.find('-', d2 + 1) != std::string_view::npos) {
    return std::nullopt;
  }
  LayoutParts parts;
  parts.year = parse_integer<std::int16_t>(date_part.substr(0, d1), true);
  parts.month = parse_integer<std::int8_t>(date_part.substr(d1 + 1, d2 - d1 - 1), true);
  parts.day = parse_integer<std::int8_t>(date_part.substr(d2 + 1), true);
  parts.time = time;
  return parts;
}

std::optional<LayoutParts> parse_slash_layout(std::string_view s, bool day_first) {
  auto [date_part, time] = split_time(s);
  auto s1 = date_part.find('/');
  if (s1 == std::string_view::npos) return std::nullopt;
  auto s2 = date_part.find('/', s1 + 1);
  if (s2 == std::string_view::npos || date_part.find('/', s2 + 1) != std::string_view::npos) {
    return std::nullopt;
  }
  auto first = parse_integer<std::int8_t>(date_part.substr(0, s1), true);
  auto second = parse_integer<std::int8_t>(date_part.substr(s1 + 1, s2 - s1 - 1), true);
  LayoutParts parts;
  parts.day = day_first ? first : second;
  parts.month = day_first ? second : first;
  parts.year = parse_integer<std::int16_t>(date_part.substr(s2 + 1), true);
  parts.time = time;
  return parts;
}

}  // namespace

std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) {
  return static_cast<std::int64_t>(days_from_civil_wide(year, month, day));
}

CivilDate civil_from_days(std::int64_t days) {
  Int128 z = Int128(days) + 719468;
  Int128 era = (z >= 0 ? z : z - 146096) / 146097;
  auto doe = static_cast<unsigned>(z - era * 146097);
  unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  Int128 y = Int128(yoe) + era * 400;
  unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  unsigned mp = (5 * doy + 2) / 153;
  unsigned d = doy - (153 * mp + 2) / 5 + 1;
  unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return CivilDate{static_cast<std::int64_t>(y + (m <= 2 ? 1 : 0)), m, d};
}

bool is_leap_year(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

unsigned days_in_month(std::int64_t year, unsigned month) {
  static constexpr std::array<unsigned, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

const date::time_zone* find_time_zone(std::string_view name) {
  try {
    return date::locate_zone(name);
  } catch (const std::exception&) {
    return nullptr;
  }
}

const date::time_zone* field_time_zone(const DateOptions& options) {
  if (options.time_zone) {
    if (const date::time_zone* zone = find_time_zone(*options.time_zone)) return zone;
  }
  return find_time_zone("UTC");
}

ModelResult<std::int64_t> parse_plain_date(std::string_view text) {
  auto fail = [] { return std::unexpected(ModelError::invalid_value("date")); };
  text = trim_unicode(text);
  auto d1 = text.find('-');
  if (d1 == std::string_view::npos) return fail();
  auto d2 = text.find('-', d1 + 1);
  if (d2 == std::string_view::npos) return fail();
  auto year = parse_integer<std::int64_t>(text.substr(0, d1), false);
  auto month = parse_integer<std::uint32_t>(text.substr(d1 + 1, d2 - d1 - 1), false);
  auto day = parse_integer<std::uint32_t>(text.substr(d2 + 1), false);
  if (!year || !month || !day || *month < 1 || *month > 12 || *day < 1 || *day > 31) return fail();
  auto ms = checked_ms(days_from_civil_wide(*year, *month, *day) * kMillisPerDay);
  if (!ms) return fail();
  // Written back, a date that does not exist (31 April) lands on another day.
  CivilDate back = civil_from_days(*ms / kMillisPerDay);
  if (format_civil(back.year, back.month, back.day) != format_civil(*year, *month, *day)) {
    return fail();
  }
  return *ms;
}

ModelResult<std::int64_t> parse_date_time_text(std::string_view text) {
  text = trim_unicode(text);
  if (auto plain = parse_plain_date(text)) return plain;
  if (auto iso = parse_iso_date_time(text)) {
    if (auto ms = checked_ms(iso->utc_ms)) return *ms;
  }
  return std::unexpected(ModelError::invalid_value("date"));
}

std::optional<TimeOfDay> parse_time_of_day(std::string_view text) {
  text = trim_unicode(text);
  std::optional<bool> pm;
  auto sp = text.rfind(' ');
  if (sp != std::string_view::npos && text.size() - sp - 1 == 2) {
    std::string_view suffix = text.substr(sp + 1);
    if (ascii_iequal(suffix, "am") || ascii_iequal(suffix, "pm")) {
      pm = ascii_iequal(suffix, "pm");
      text = text.substr(0, sp);
    }
  }
  auto colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  auto hour = parse_integer<std::int8_t>(trim_unicode(text.substr(0, colon)), true);
  auto minute = parse_integer<std::int8_t>(trim_unicode(text.substr(colon + 1)), true);
  if (!hour || !minute) return std::nullopt;
  int h = *hour;
  if (pm) {
    if (h < 1 || h > 12) return std::nullopt;
    if (h == 12) h = 0;
    if (*pm) h += 12;
  }
  if (h < 0 || h > 23 || *minute < 0 || *minute > 59) return std::nullopt;
  return TimeOfDay{h, *minute};
}

std::optional<std::int64_t> parse_date_cell_text(std::string_view text, const DateOptions& options) {
  text = trim_unicode(text);
  if (auto ms = parse_date_time_text(text)) return *ms;
  if (!options.format) return std::nullopt;

  std::optional<LayoutParts> parts;
  switch (*options.format) {
    case DateFormat::Friendly:
    case DateFormat::Weekday:
    case DateFormat::WeekdayShort:
      parts = parse_friendly(text);
      break;
    case DateFormat::Iso:
      parts = parse_iso_layout(text);
      break;
    case DateFormat::Us:
    case DateFormat::Local:
      parts = parse_slash_layout(text, false);
      break;
    case DateFormat::European:
      parts = parse_slash_layout(text, true);
      break;
  }
  if (!parts || !parts->day || !parts->month || !parts->year) return std::nullopt;
  int year = *parts->year;
  if (year < -9999 || year > 9999 || !valid_civil(year, *parts->month, *parts->day)) {
    return std::nullopt;
  }
  TimeOfDay time;
  if (parts->time) {
    auto t = parse_time_of_day(*parts->time);
    if (!t) return std::nullopt;
    time = *t;
  }
  std::int64_t days = days_from_civil(year, static_cast<unsigned>(*parts->month), static_cast<unsigned>(*parts->day));
  if (!options.include_time) return days * kMillisPerDay;

  std::int64_t local_ms = days * kMillisPerDay + time.hour * 3'600'000LL + time.minute * 60'000LL;
  const date::time_zone* zone = field_time_zone(options);
  if (zone == nullptr) return local_ms;
  try {
    date::local_time<std::chrono::milliseconds> local{std::chrono::milliseconds(local_ms)};
    // In a daylight-saving gap or overlap, the earlier instant.
    auto sys = zone->to_sys(local, date::choose::earliest);
    return sys.time_since_epoch().count();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::string format_utc_ms_iso8601(std::int64_t utc_ms) {
  std::int64_t days = utc_ms / kMillisPerDay;
  std::int64_t rem = utc_ms % kMillisPerDay;
  if (rem < 0) {
    rem += kMillisPerDay;
    --days;
  }
  CivilDate date = civil_from_days(days);
  std::string out = format_civil(date.year, date.month, date.day);
  if (rem == 0) return out;
  std::int64_t ms = rem % 1000;
  std::int64_t secs = rem / 1000;
  out += fmt::format("T{:02}:{:02}:{:02}", secs / 3600, (secs / 60) % 60, secs % 60);
  if (ms != 0) out += fmt::format(".{:03}", ms);
  out += 'Z';
  return out;
}

}  // namespace korvell::model
