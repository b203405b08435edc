#include "model/field_options.hpp"

#include "model/enum_names.hpp"

namespace korvell::model {

namespace {
constexpr std::array<std::string_view, 3> kSeparatorNames = {"comma_period", "period_comma", "space_comma"};
constexpr std::array<std::string_view, 7> kDateFormatNames = {"local", "friendly", "us",           "european",
                                                              "iso",   "weekday",  "weekday_short"};
}  // namespace

std::string_view number_separators_name(NumberSeparators s) { return enum_name(kSeparatorNames, s); }
std::optional<NumberSeparators> number_separators_from_name(std::string_view name) {
  return enum_from_name<NumberSeparators>(kSeparatorNames, name);
}
std::string_view date_format_name(DateFormat f) { return enum_name(kDateFormatNames, f); }
std::optional<DateFormat> date_format_from_name(std::string_view name) {
  return enum_from_name<DateFormat>(kDateFormatNames, name);
}

}  // namespace korvell::model
