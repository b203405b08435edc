#include "model/regional_settings.hpp"

#include <algorithm>

#include "model/date_time.hpp"
#include "model/enum_names.hpp"
#include "model/unicode_text.hpp"

namespace korvell::model {

namespace {

constexpr std::array<std::string_view, 3> kWeekStartNames = {"monday", "sunday", "saturday"};
constexpr std::array<std::string_view, 3> kDateOrderNames = {"ymd", "dmy", "mdy"};

bool is_zone_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
         c == '/' || c == '_';
}

}  // namespace

std::string_view week_start_name(WeekStart w) { return enum_name(kWeekStartNames, w); }
std::optional<WeekStart> week_start_from_name(std::string_view name) {
  return enum_from_name<WeekStart>(kWeekStartNames, name);
}
std::string_view date_order_name(DateOrder d) { return enum_name(kDateOrderNames, d); }
std::optional<DateOrder> date_order_from_name(std::string_view name) {
  return enum_from_name<DateOrder>(kDateOrderNames, name);
}

const CurrencyInfo* currency_by_code(std::string_view code) {
  for (const auto& c : kCurrencies) {
    if (c.code == code) return &c;
  }
  return nullptr;
}

const CurrencyInfo* currency_by_symbol(std::string_view symbol) {
  for (const auto& c : kCurrencies) {
    if (c.symbol == symbol) return &c;
  }
  return nullptr;
}

ModelResult<std::string> validate_workspace_time_zone(std::string_view name) {
  const std::string_view trimmed = trim_unicode(name);
  if (trimmed.empty()) return std::unexpected(ModelError::empty_value("workspace timezone"));
  if (trimmed == kDefaultTimeZone) return std::string(trimmed);
  const bool well_formed =
      trimmed.find('/') != std::string_view::npos && std::all_of(trimmed.begin(), trimmed.end(), is_zone_name_char);
  if (!well_formed || find_time_zone(trimmed) == nullptr) {
    return std::unexpected(ModelError::invalid_value("IANA timezone id"));
  }
  return std::string(trimmed);
}

RegionalSettings resolve_regional_settings(const RegionalOverrides& base, const RegionalOverrides& preferred) {
  RegionalSettings out;
  if (const auto& zone = preferred.time_zone ? preferred.time_zone : base.time_zone) {
    if (auto valid = validate_workspace_time_zone(*zone)) out.time_zone = std::move(*valid);
  }
  if (const auto& currency = preferred.currency ? preferred.currency : base.currency) out.currency = *currency;
  out.week_start = preferred.week_start.value_or(base.week_start.value_or(WeekStart::Monday));
  out.date_order = preferred.date_order.value_or(base.date_order.value_or(DateOrder::Ymd));
  out.number_format = preferred.number_format.value_or(base.number_format.value_or(NumberSeparators::CommaPeriod));
  return out;
}

ModelResult<RegionalOverrides> check_regional_overrides(RegionalOverrides overrides) {
  if (overrides.time_zone) {
    auto zone = validate_workspace_time_zone(*overrides.time_zone);
    if (!zone) return std::unexpected(zone.error());
    overrides.time_zone = std::move(*zone);
  }
  if (overrides.currency && currency_by_code(*overrides.currency) == nullptr) {
    return std::unexpected(ModelError::invalid_value("currency"));
  }
  return overrides;
}

}  // namespace korvell::model
