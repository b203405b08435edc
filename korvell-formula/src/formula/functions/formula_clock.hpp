// FormulaClock: the per-thread time context of formula evaluation, an
// optional fixed current instant and the zone in which date-times are read.
// Callers that evaluate formulas for a workspace install a clock built from
// the workspace's time zone around the evaluation; SQL functions that run the
// date evaluators read the clock of the thread that steps the statement.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace date {
class time_zone;
}

namespace korvell::model {
struct RegionalSettings;
}

namespace korvell::formula {

struct FormulaClock {
  // When present, the current instant of TODAY and NOW instead of the system clock.
  std::optional<std::int64_t> now;
  // Null is the built-in UTC. Zones of the database live as long as the
  // program, so the clock refers to them without owning them.
  const date::time_zone* time_zone = nullptr;
};

// A clock without a fixed now for an IANA zone name; "UTC" in any letter case
// and unknown names give the built-in UTC.
FormulaClock formula_clock_for_zone(std::string_view name);

// The clock of evaluations in a workspace: its regional settings' time zone.
FormulaClock formula_clock_for_workspace(const model::RegionalSettings& settings);

// The calling thread's current clock, if any.
const FormulaClock* current_formula_clock();

namespace detail {
class ClockInstall {
 public:
  explicit ClockInstall(const FormulaClock& clock);
  ~ClockInstall();
  ClockInstall(const ClockInstall&) = delete;
  ClockInstall& operator=(const ClockInstall&) = delete;

 private:
  std::optional<FormulaClock> previous_;
};
}  // namespace detail

// Runs the action with `clock` as the thread's current clock, then puts back
// whatever was current before (installs nest).
template <typename Action>
decltype(auto) with_formula_clock(const FormulaClock& clock, Action&& action) {
  detail::ClockInstall install(clock);
  return std::forward<Action>(action)();
}

// The current instant in UTC milliseconds: the clock's fixed now, else the
// system clock; none when the system clock is before 1970 or overflows.
std::optional<std::int64_t> formula_now_ms();

}  // namespace korvell::formula
