// A workspace's regional settings: time zone, currency, first day of the
// week, date order and number separators. The stored settings and the levels
// the cloud serves are RegionalOverrides (any member may be absent); they are
// resolved, preferred level first, into RegionalSettings with the defaults
// "UTC", "USD", monday, ymd and comma_period.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/field_options.hpp"
#include "model/model_error.hpp"

namespace korvell::model {

enum class WeekStart : std::uint8_t { Monday, Sunday, Saturday };
enum class DateOrder : std::uint8_t { Ymd, Dmy, Mdy };

// "monday", "sunday", "saturday" / "ymd", "dmy", "mdy"; from_name is exact.
std::string_view week_start_name(WeekStart w);
std::optional<WeekStart> week_start_from_name(std::string_view name);
std::string_view date_order_name(DateOrder d);
std::optional<DateOrder> date_order_from_name(std::string_view name);

inline constexpr std::string_view kDefaultTimeZone = "UTC";
inline constexpr std::string_view kDefaultCurrency = "USD";

struct RegionalSettings {
  std::string time_zone{kDefaultTimeZone};
  std::string currency{kDefaultCurrency};
  WeekStart week_start = WeekStart::Monday;
  DateOrder date_order = DateOrder::Ymd;
  NumberSeparators number_format = NumberSeparators::CommaPeriod;
  bool operator==(const RegionalSettings&) const = default;
};

struct RegionalOverrides {
  std::optional<std::string> time_zone;
  std::optional<std::string> currency;
  std::optional<WeekStart> week_start;
  std::optional<DateOrder> date_order;
  std::optional<NumberSeparators> number_format;
  bool operator==(const RegionalOverrides&) const = default;
};

// The accepted currencies with the symbol a NumberFormat carries for each
// and the decimals that go with it.
struct CurrencyInfo {
  std::string_view code;
  std::string_view symbol;
  std::uint8_t decimals;
};
inline constexpr std::array<CurrencyInfo, 10> kCurrencies = {{
    {"USD", "$", 2},
    {"EUR", "\xE2\x82\xAC", 2},
    {"GBP", "\xC2\xA3", 2},
    {"JPY", "\xC2\xA5", 0},
    {"CAD", "CA$", 2},
    {"AUD", "A$", 2},
    {"MXN", "MX$", 2},
    {"BRL", "R$", 2},
    {"CHF", "CHF ", 2},
    {"INR", "\xE2\x82\xB9", 2},
}};

const CurrencyInfo* currency_by_code(std::string_view code);
const CurrencyInfo* currency_by_symbol(std::string_view symbol);

// Each member from the preferred level, else the base, else its default; a
// time zone that fails validate_workspace_time_zone becomes "UTC".
RegionalSettings resolve_regional_settings(const RegionalOverrides& base, const RegionalOverrides& preferred);

// The overrides with the time zone trimmed, or the first fault: the time
// zone as validate_workspace_time_zone says, a currency not among the ten
// codes (upper case) as InvalidValue("currency").
ModelResult<RegionalOverrides> check_regional_overrides(RegionalOverrides overrides);

// "UTC" or a known IANA name with a "/" made of ASCII letters, digits, "+",
// "-", "/" and "_"; trimmed. EmptyValue("workspace timezone") when blank,
// InvalidValue("IANA timezone id") otherwise.
ModelResult<std::string> validate_workspace_time_zone(std::string_view name);

}  // namespace korvell::model
