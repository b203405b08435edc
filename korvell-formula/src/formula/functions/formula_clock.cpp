#include "formula/functions/formula_clock.hpp"

#include <date/tz.h>
#include <time.h>

#include <limits>

#include "formula/functions/argument_text.hpp"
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
  timespec now{};
  if (clock_gettime(CLOCK_REALTIME, &now) != 0 || now.tv_sec < 0) return std::nullopt;
  const std::int64_t seconds = now.tv_sec;
  if (seconds > (std::numeric_limits<std::int64_t>::max() - 999) / 1000) return std::nullopt;
  return seconds * 1000 + now.tv_nsec / 1'000'000;
}

}  // namespace korvell::formula
