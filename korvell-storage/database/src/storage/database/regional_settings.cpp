#include "storage/database/regional_settings.hpp"

#include <sqlite3.h>

#include <date/tz.h>

#include "model/date_time.hpp"
#include "model/display_format.hpp"
#include "platform/json/read.hpp"
#include "platform/json/write.hpp"
#include "storage/database/clock.hpp"
#include "storage/database/workspace_store.hpp"

namespace korvell::storage {

namespace json = platform::json;
using model::RegionalOverrides;
using model::RegionalSettings;

namespace {

int iso_weekday(model::WeekStart w) {
  switch (w) {
    case model::WeekStart::Monday:
      return 1;
    case model::WeekStart::Sunday:
      return 7;
    case model::WeekStart::Saturday:
      return 6;
  }
  return 1;
}

int week_shift(model::WeekStart w) {
  switch (w) {
    case model::WeekStart::Monday:
      return 0;
    case model::WeekStart::Sunday:
      return 1;
    case model::WeekStart::Saturday:
      return 2;
  }
  return 0;
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

template <typename T, typename Parse>
bool read_member(const json::Object& o, std::string_view name, std::optional<T>& out, Parse parse) {
  const auto* v = o.find(name);
  if (v == nullptr || v->is_null()) return true;
  if (!v->is_string()) return false;
  auto parsed = parse(v->as_string());
  if (!parsed) return false;
  out = *parsed;
  return true;
}

void calendar_function(sqlite3_context* ctx, int, sqlite3_value** argv, bool week) {
  if (sqlite3_value_type(argv[0]) != SQLITE_INTEGER) {
    sqlite3_result_error(ctx, "calendar functions take integer milliseconds", -1);
    return;
  }
  const auto* settings = static_cast<const RegionalSettings*>(sqlite3_user_data(ctx));
  std::int64_t ms = sqlite3_value_int64(argv[0]);
  sqlite3_result_int64(ctx, week ? calendar_week(*settings, ms) : calendar_day(*settings, ms));
}

void calendar_day_sql(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  calendar_function(ctx, argc, argv, false);
}
void calendar_week_sql(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  calendar_function(ctx, argc, argv, true);
}
void free_settings(void* p) { delete static_cast<RegionalSettings*>(p); }

}  // namespace

std::string encode_regional_settings(const RegionalOverrides& s) {
  json::Object o;
  if (s.time_zone) o.set("time_zone", *s.time_zone);
  if (s.week_start) o.set("week_start", model::week_start_name(*s.week_start));
  if (s.date_order) o.set("date_order", model::date_order_name(*s.date_order));
  if (s.number_format) o.set("number_format", model::number_separators_name(*s.number_format));
  if (s.currency) o.set("currency", *s.currency);
  return json::write(o);
}

std::optional<RegionalOverrides> decode_regional_settings(std::string_view text) {
  auto value = json::parse(text, json::ReadOptions{.duplicates = json::DuplicateMembers::Refuse});
  if (!value || !value->is_object()) return std::nullopt;
  const auto& o = value->as_object();
  RegionalOverrides s;
  auto text_of = [](const std::string& t) { return std::optional<std::string>(t); };
  if (!read_member(o, "time_zone", s.time_zone, text_of) ||
      !read_member(o, "week_start", s.week_start, model::week_start_from_name) ||
      !read_member(o, "date_order", s.date_order, model::date_order_from_name) ||
      !read_member(o, "number_format", s.number_format, model::number_separators_from_name) ||
      !read_member(o, "currency", s.currency, text_of)) {
    return std::nullopt;
  }
  return s;
}

Result<RegionalSettings> load_regional_settings(WorkspaceStore& store) {
  auto stmt = store.connection().prepare("SELECT value FROM storage_metadata WHERE key = ?1");
  if (!stmt) return std::unexpected(stmt.error());
  if (!stmt->bind(1, kRegionalSettingsKey)) return storage_failed();
  auto row = stmt->step();
  if (!row) return std::unexpected(row.error());
  RegionalOverrides stored;
  if (*row) {
    // A bad stored value never stops the workspace: it falls back to the defaults.
    auto decoded = decode_regional_settings(stmt->column_text(0));
    if (decoded) {
      auto checked = model::check_regional_overrides(*decoded);
      if (checked) stored = *checked;
    }
  }
  return model::resolve_regional_settings(RegionalOverrides{}, stored);
}

Result<void> save_regional_settings(WorkspaceStore& store, const RegionalOverrides& settings) {
  auto checked = model::check_regional_overrides(settings);
  if (!checked) return std::unexpected(checked.error());
  if (*checked == RegionalOverrides{}) {
    auto del = store.connection().prepare("DELETE FROM storage_metadata WHERE key = ?1");
    if (!del) return std::unexpected(del.error());
    if (!del->bind(1, kRegionalSettingsKey)) return storage_failed();
    return del->run();
  }
  auto upsert = store.connection().prepare(
      "INSERT INTO storage_metadata (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value");
  if (!upsert) return std::unexpected(upsert.error());
  if (!upsert->bind(1, kRegionalSettingsKey) || !upsert->bind(2, encode_regional_settings(*checked))) {
    return storage_failed();
  }
  return upsert->run();
}

Result<WorkspaceClock> workspace_now(WorkspaceStore& store) {
  auto now = now_utc_ms();
  if (!now) return std::unexpected(now.error());
  auto settings = load_regional_settings(store);
  if (!settings) return std::unexpected(settings.error());
  const date::time_zone* zone = model::find_time_zone(settings->time_zone);
  if (zone == nullptr) zone = model::find_time_zone("UTC");
  return WorkspaceClock{*now, zone, iso_weekday(settings->week_start)};
}

std::int64_t calendar_day(const RegionalSettings& settings, std::int64_t utc_ms) {
  return model::local_day_number(settings.time_zone, utc_ms);
}

std::int64_t calendar_week(const RegionalSettings& settings, std::int64_t utc_ms) {
  return floor_div(calendar_day(settings, utc_ms) + week_shift(settings.week_start) + 3, 7);
}

Result<void> register_calendar_functions(Connection& connection, const RegionalSettings& settings) {
  struct Fn {
    const char* name;
    void (*body)(sqlite3_context*, int, sqlite3_value**);
  };
  for (const Fn& fn : {Fn{"vc_calendar_day", calendar_day_sql}, Fn{"vc_calendar_week", calendar_week_sql}}) {
    auto* copy = new RegionalSettings(settings);
    // SQLite frees the copy through free_settings, also when registration fails.
    if (sqlite3_create_function_v2(connection.handle(), fn.name, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, copy, fn.body,
                                   nullptr, nullptr, free_settings) != SQLITE_OK) {
      return storage_failed();
    }
  }
  return {};
}

}  // namespace korvell::storage
