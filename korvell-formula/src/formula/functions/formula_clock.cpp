#include "formula/functions/formula_clock.hpp"

#include <date/tz.h>

#include <limits>

#include "formula/functions/argument_text.hpp"
#include "model/attribution/clock.hpp"
#include "model/date_time.hpp"
#include "model/regional_settings.hpp"
#include "platform/unicode/ascii_case.hpp"

namespace korvell::formula {
namespace {

thread_local std::optional<FormulaClock> t_current_clock;

}  // namespace

FormulaClock formula_clock_for_zone(std::string_view name) {
  FormulaClock clock;
  if (platform::unicode::ascii_iequal(name, "UTC")) return clock;
  clock.time_zone = model::find_time_zone(name);
  return clock;
}

FormulaClock formula_clock_for_workspace(const model::RegionalSettings& settings) {
  return formula_clock_for_zone(settings.time_zone);
}

const FormulaClock* current_formula_clock() { return t_current_clock ? &*t_current_clock : nullptr; }

namespace detail {
ClockInstall::ClockInstall(const FormulaClock& clock) : previous_(t_current_clock) { t_current_clock = clock; }
ClockInstall::~ClockInstall() { t_current_clock = previous_; }
}  // namespace detail

std::optional<std::int64_t> formula_now_ms() {
  if (const FormulaClock* clock = current_formula_clock(); clock != nullptr && clock->now) return clock->now;
  auto now = model::now_utc_ms();
  if (!now) return std::nullopt;
  return *now;
}

}  // namespace korvell::formula
