#include "model/display_format.hpp"

#include <array>
#include <charconv>
#include <chrono>
#include <cmath>

#include <date/tz.h>
#include <fmt/format.h>

#include "model/date_time.hpp"
#include "model/number_text.hpp"
#include "model/select_choices.hpp"
#include "model/unicode_text.hpp"

namespace korvell::model {

namespace {

constexpr std::array<std::string_view, 12> kMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December",
};
constexpr std::array<std::string_view, 7> kWeekdayNames = {
    "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday",
};

// Dates outside these years are shown in their ISO form.
constexpr std::int64_t kMinDisplayYear = -9999;
constexpr std::int64_t kMaxDisplayYear = 9999;

// a >= 0, written with exactly `decimals` decimals, halves rounded away from
// zero on the exact binary value.
std::string fixed_half_away(double a, int decimals) {
  // 1100 fractional digits hold every double exactly.
  std::array<char, 1500> buf{};
  auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), a, std::chars_format::fixed, 1100);
  if (ec != std::errc()) return fmt::format("{:.{}f}", a, decimals);
  std::string exact(buf.data(), end);
  const std::size_t point = exact.find('.');
  std::string digits = exact.substr(0, point) + exact.substr(point + 1, static_cast<std::size_t>(decimals));
  const bool round_up = exact[point + 1 + static_cast<std::size_t>(decimals)] >= '5';
  if (round_up) {
    std::size_t i = digits.size();
    while (i > 0) {
      --i;
      if (digits[i] == '9') {
        digits[i] = '0';
        continue;
      }
      ++digits[i];
      break;
    }
    if (i == 0 && digits[0] == '0') digits.insert(digits.begin(), '1');
  }
  const std::size_t int_len = digits.size() - static_cast<std::size_t>(decimals);
  if (decimals == 0) return digits;
  return digits.substr(0, int_len) + "." + digits.substr(int_len);
}

std::string group_digits(std::string_view digits, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += separator;
    out.push_back(digits[i]);
  }
  return out;
}

struct LocalDateTime {
  CivilDate date;
  int hour = 0;
  int minute = 0;
  unsigned weekday = 0;  // Monday 0
};

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// The instant in the zone (UTC when null); none outside the displayable years.
std::optional<LocalDateTime> local_date_time(std::int64_t utc_ms, const date::time_zone* zone) {
  // Zone offsets stay well below two days, so an instant further outside the
  // displayable years is out of range without asking the zone rules.
  static const std::int64_t first_ms = (days_from_civil(kMinDisplayYear, 1, 1) - 2) * kMillisPerDay;
  static const std::int64_t last_ms = (days_from_civil(kMaxDisplayYear + 1, 1, 1) + 2) * kMillisPerDay;
  if (utc_ms < first_ms || utc_ms > last_ms) return std::nullopt;
  std::int64_t local_ms = utc_ms;
  if (zone != nullptr) {
    using namespace std::chrono;
    const auto info = zone->get_info(date::sys_time<milliseconds>(milliseconds(utc_ms)));
    local_ms += duration_cast<milliseconds>(info.offset).count();
  }
  const std::int64_t days = floor_div(local_ms, kMillisPerDay);
  const std::int64_t in_day = local_ms - days * kMillisPerDay;
  LocalDateTime out;
  out.date = civil_from_days(days);
  if (out.date.year < kMinDisplayYear || out.date.year > kMaxDisplayYear) return std::nullopt;
  out.hour = static_cast<int>(in_day / 3'600'000);
  out.minute = static_cast<int>((in_day / 60'000) % 60);
  out.weekday = static_cast<unsigned>(((days % 7) + 7 + 3) % 7);
  return out;
}

std::string iso_day(const CivilDate& d) { return fmt::format("{:04}-{:02}-{:02}", d.year, d.month, d.day); }

std::string date_part(const LocalDateTime& t, DateFormat format) {
  const CivilDate& d = t.date;
  const std::string_view month = kMonthNames[d.month - 1];
  const std::string_view weekday = kWeekdayNames[t.weekday];
  switch (format) {
    case DateFormat::Local:
    case DateFormat::Us:
      return fmt::format("{}/{}/{}", d.month, d.day, d.year);
    case DateFormat::European:
      return fmt::format("{}/{}/{}", d.day, d.month, d.year);
    case DateFormat::Iso:
      return iso_day(d);
    case DateFormat::Friendly:
      return fmt::format("{} {}, {}", month, d.day, d.year);
    case DateFormat::Weekday:
      return fmt::format("{}, {} {}, {}", weekday, month, d.day, d.year);
    case DateFormat::WeekdayShort:
      return fmt::format("{}, {} {}, {}", weekday.substr(0, 3), month.substr(0, 3), d.day, d.year);
  }
  return iso_day(d);
}

const date::time_zone* utc_zone() { return find_time_zone("UTC"); }

}  // namespace

FieldType apply_regional_defaults(const FieldType& type, const RegionalSettings& settings) {
  FieldType out = type;
  if (auto* number = out.get_if<FieldType::Number>()) {
    if (!number->format.separators) number->format.separators = settings.number_format;
  } else if (auto* date = out.get_if<FieldType::Date>()) {
    if (date->options.include_time && !date->options.time_zone) date->options.time_zone = settings.time_zone;
  } else if (auto* formula = out.get_if<FieldType::Formula>()) {
    if (formula->definition.format) {
      if (auto* format = std::get_if<NumberFormat>(&*formula->definition.format); format && !format->separators) {
        format->separators = settings.number_format;
      }
    }
  }
  return out;
}

std::optional<std::string> format_cell_for_display(const FieldType& type, const CellValue& value) {
  if (value.is_null()) return std::nullopt;
  if (const auto* number = type.get_if<FieldType::Number>()) {
    if (value.is_number()) return format_number_value(number->format, value.as_number());
  } else if (const auto* date = type.get_if<FieldType::Date>()) {
    if (value.is_date()) return format_date_value(value.as_date(), date->options);
  } else if (const auto* formula = type.get_if<FieldType::Formula>()) {
    if (const auto& format = formula->definition.format) {
      if (const auto* nf = std::get_if<NumberFormat>(&*format); nf && value.is_number()) {
        return format_number_value(*nf, value.as_number());
      }
      if (const auto* df = std::get_if<DateOptions>(&*format); df && value.is_date()) {
        return format_date_value(value.as_date(), *df);
      }
    }
  } else if (const auto* config = type.select_config()) {
    return choice_names_text(config->choices, value);
  }
  return std::nullopt;
}

std::string format_number_value(const NumberFormat& format, double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x > 0 ? "inf" : "-inf";

  double a = format.percent ? std::fabs(100 * x) : std::fabs(x);
  std::string_view suffix;
  if (format.abbreviate) {
    if (a >= 1e9) {
      a /= 1e9, suffix = "B";
    } else if (a >= 1e6) {
      a /= 1e6, suffix = "M";
    } else if (a >= 1e3) {
      a /= 1e3, suffix = "K";
    }
  }
  const bool percent = format.percent || format.percent_whole;
  std::string digits;
  if (format.decimals) {
    digits = fixed_half_away(a, *format.decimals);
  } else if (!suffix.empty()) {
    digits = fixed_half_away(a, 1);
  } else if (percent) {
    digits = fixed_half_away(a, 8);
    while (digits.back() == '0') digits.pop_back();
    if (digits.back() == '.') digits.pop_back();
  } else {
    digits = number_to_plain_text(a);
  }
  const bool negative = x < 0 && digits.find_first_of("123456789") != std::string::npos;

  std::string_view group = ",";
  std::string_view mark = ".";
  if (format.separators == NumberSeparators::PeriodComma) {
    group = ".", mark = ",";
  } else if (format.separators == NumberSeparators::SpaceComma) {
    group = " ", mark = ",";
  }
  const std::size_t point = digits.find('.');
  const std::string_view int_digits = std::string_view(digits).substr(0, point);

  std::string out;
  if (format.currency && !format.currency_after) out += *format.currency;
  out += format.thousands ? group_digits(int_digits, group) : std::string(int_digits);
  if (point != std::string::npos) {
    out += mark;
    out += std::string_view(digits).substr(point + 1);
  }
  out += suffix;
  if (percent) out += '%';
  if (format.currency_after && format.currency) {
    out += ' ';
    out += trim_unicode(*format.currency);
  }
  if (negative) return format.negative_parens ? "(" + out + ")" : "-" + out;
  return out;
}

std::string format_date_value(std::int64_t utc_ms, const DateOptions& options) {
  const auto iso = [&] {
    if (!options.include_time) return iso_day(civil_from_days(floor_div(utc_ms, kMillisPerDay)));
    return format_utc_ms_iso8601(utc_ms);
  };
  if (!options.format) return iso();
  const date::time_zone* zone = options.include_time ? field_time_zone(options) : utc_zone();
  const auto local = local_date_time(utc_ms, zone);
  if (!local) return iso();
  std::string out = date_part(*local, *options.format);
  if (!options.include_time) return out;
  if (options.clock_24h) return out + fmt::format(" {:02}:{:02}", local->hour, local->minute);
  const int hour12 = local->hour % 12 == 0 ? 12 : local->hour % 12;
  return out + fmt::format(" {}:{:02} {}", hour12, local->minute, local->hour < 12 ? "AM" : "PM");
}

std::optional<std::string> zone_date_text(std::int64_t utc_ms, const DateOptions& options) {
  const bool use_zone = options.include_time && options.format && options.time_zone;
  const auto local = local_date_time(utc_ms, use_zone ? field_time_zone(options) : utc_zone());
  if (!local) return std::nullopt;
  return iso_day(local->date);
}

std::int64_t local_day_number(std::string_view time_zone, std::int64_t utc_ms) {
  const date::time_zone* zone = find_time_zone(time_zone);
  const auto local = local_date_time(utc_ms, zone ? zone : utc_zone());
  if (!local) return days_from_civil(0, 1, 1);
  return days_from_civil(local->date.year, local->date.month, local->date.day);
}

NumberFormat currency_decimals_toggle(NumberFormat format) {
  if (!format.currency) return format;
  const CurrencyInfo* currency = currency_by_symbol(*format.currency);
  if (currency == nullptr || currency->decimals == 0) return format;
  if (!format.decimals || *format.decimals == 0) {
    format.decimals = currency->decimals;
  } else {
    format.decimals = 0;
  }
  return format;
}

NumberFormat european_style_toggle(NumberFormat format) {
  if (format.separators == NumberSeparators::PeriodComma) {
    format.separators.reset();
    format.currency_after = false;
  } else {
    format.separators = NumberSeparators::PeriodComma;
    if (format.currency) format.currency_after = true;
  }
  return format;
}

ModelResult<std::uint32_t> parse_credit_amount(std::string_view text) {
  auto refuse = [] { return std::unexpected(ModelError::invalid_value("credit price")); };
  auto digits_only = [](std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  const std::size_t dot = text.find('.');
  const std::string_view whole = text.substr(0, dot);
  std::string fraction = dot == std::string_view::npos ? "00" : std::string(text.substr(dot + 1));
  if (!digits_only(whole) || whole.size() > 3 || (whole.size() > 1 && whole[0] == '0')) return refuse();
  if (!digits_only(fraction) || fraction.size() > 2) return refuse();
  if (fraction.size() == 1) fraction += '0';
  std::uint32_t amount = 0;
  for (char c : whole) amount = amount * 10 + static_cast<std::uint32_t>(c - '0');
  amount = amount * 100 + static_cast<std::uint32_t>((fraction[0] - '0') * 10 + (fraction[1] - '0'));
  if (amount < kMinCreditAmount || amount > kMaxCreditAmount) return refuse();
  return amount;
}

std::string format_credit_amount(std::uint32_t amount) {
  const std::uint32_t whole = amount / 100;
  const std::uint32_t cents = amount % 100;
  if (cents == 0) return fmt::format("{}", whole);
  if (cents % 10 != 0) return fmt::format("{}.{:02}", whole, cents);
  return fmt::format("{}.{}", whole, cents / 10);
}

}  // namespace korvell::model
