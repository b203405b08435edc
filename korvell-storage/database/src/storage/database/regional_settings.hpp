// A workspace's regional settings as its database keeps them, the workspace
// clock, and the calendar SQL functions that group snapshots by local day and
// week.
//
// Stored form (storage_metadata "regional_settings_v1"): a compact JSON
// object with only the members that are set, in this order: "time_zone",
// "week_start" ("monday" | "sunday" | "saturday"), "date_order" ("ymd" |
// "dmy" | "mdy"), "number_format" ("comma_period" | "period_comma" |
// "space_comma"), "currency". No member set: the key is not stored. On
// reading, null is absent and unknown members are ignored; a repeated member,
// a wrong type or an unknown enumeration text makes the value unreadable, and
// an unreadable or invalid value loads as all defaults.
#pragma once

#include <cstdint>
#include <string>

#include "model/regional_settings.hpp"
#include "storage/database/storage_result.hpp"

namespace date {
class time_zone;
}

namespace korvell::storage {

class Connection;
class WorkspaceStore;

inline constexpr std::string_view kRegionalSettingsKey = "regional_settings_v1";

struct WorkspaceClock {
  std::int64_t instant_utc_ms = 0;
  const date::time_zone* time_zone = nullptr;
  int first_weekday = 1;  // ISO: 1 monday, 7 sunday, 6 saturday
};

Result<model::RegionalSettings> load_regional_settings(WorkspaceStore& store);
Result<void> save_regional_settings(WorkspaceStore& store, const model::RegionalOverrides& settings);
Result<WorkspaceClock> workspace_now(WorkspaceStore& store);

std::string encode_regional_settings(const model::RegionalOverrides& settings);
std::optional<model::RegionalOverrides> decode_regional_settings(std::string_view text);

// Registers vc_calendar_day and vc_calendar_week with a copy of the settings.
Result<void> register_calendar_functions(Connection& connection, const model::RegionalSettings& settings);
std::int64_t calendar_day(const model::RegionalSettings& settings, std::int64_t utc_ms);
std::int64_t calendar_week(const model::RegionalSettings& settings, std::int64_t utc_ms);

}  // namespace korvell::storage
