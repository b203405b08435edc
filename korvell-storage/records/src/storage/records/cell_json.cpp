#include "storage/records/cell_json.hpp"

#include <cmath>

#include "model/json_document.hpp"
#include "platform/json/read.hpp"
#include "platform/json/write.hpp"
#include "storage/database/sqlite/sql_steps.hpp"
#include "storage/database/workspace_store.hpp"

namespace korvell::storage {

namespace json = platform::json;
using model::CellKind;
using model::CellValue;

namespace {
inline constexpr std::int64_t kMaxPendingAutoRunEvents = 10'000;
inline constexpr double kMaxExactInteger = 9007199254740992.0;  // 2^53
}  // namespace

Result<std::optional<json::Value>> cell_value_json(const CellValue& value) {
  switch (value.kind()) {
    case CellKind::Null:
      return std::optional<json::Value>();
    case CellKind::Text:
      return std::optional<json::Value>(json::Value(value.as_text()));
    case CellKind::Number: {
      double d = value.as_number();
      if (!std::isfinite(d)) return invalid_value("number cell");
      // Whole numbers keep the integer form ("2", not "2.0").
      if (d == std::trunc(d) && std::fabs(d) <= kMaxExactInteger) {
        return std::optional<json::Value>(json::Value(json::Number::from_int(static_cast<std::int64_t>(d))));
      }
      auto n = json::Number::from_double(d);
      if (!n) return invalid_value("number cell");
      return std::optional<json::Value>(json::Value(*n));
    }
    case CellKind::Boolean:
      return std::optional<json::Value>(json::Value(value.as_boolean()));
    case CellKind::Date:
      return std::optional<json::Value>(json::Value(value.as_date()));
    case CellKind::Json: {
      auto checked = model::parse_json_document(value.as_json());
      if (!checked) return std::unexpected(checked.error());
      return std::optional<json::Value>(json::Value(std::move(*checked)));
    }
  }
  return std::optional<json::Value>();
}

Result<std::optional<std::string>> cell_value_text(const CellValue& value) {
  std::string text;
  auto written = append_cell_value_text(text, value);
  if (!written) return std::unexpected(written.error());
  if (!*written) return std::optional<std::string>();
  return std::optional<std::string>(std::move(text));
}

Result<bool> append_cell_value_text(std::string& out, const CellValue& value) {
  switch (value.kind()) {
    case CellKind::Null:
      return false;
    case CellKind::Text:
      json::write_string(out, value.as_text());
      return true;
    case CellKind::Boolean:
      out += value.as_boolean() ? "true" : "false";
      return true;
    case CellKind::Date:
      out += json::Number::from_int(value.as_date()).text();
      return true;
    case CellKind::Number:
    case CellKind::Json: {
      auto stored = cell_value_json(value);
      if (!stored) return std::unexpected(stored.error());
      json::write_to(out, **stored);
      return true;
    }
  }
  return false;
}

Result<std::string> record_fields_json(const std::map<std::string, CellValue, std::less<>>& cells) {
  std::string out = "{";
  for (const auto& [field_id, value] : cells) {
    if (value.is_null()) continue;
    if (out.size() > 1) out += ',';
    json::write_string(out, field_id);
    out += ':';
    auto written = append_cell_value_text(out, value);
    if (!written) return std::unexpected(written.error());
  }
  out += '}';
  return out;
}

Result<std::string> untag_record_fields(std::string_view data) {
  auto parsed = json::parse(data, json::ReadOptions{json::DuplicateMembers::KeepAll});
  if (!parsed || !parsed->is_object()) return invalid_value("record fields");
  json::Object out;
  bool changed = false;
  for (const auto& [name, member] : parsed->as_object()) {
    const json::Object* inner = member.if_object();
    std::optional<CellValue> decoded;
    // Only the object form is a tag here: a bare "Null" string is a text cell.
    if (inner != nullptr && inner->size() == 1) decoded = model::cell_value_from_tagged_json(member);
    if (!decoded) {
      out.append(name, member);
      continue;
    }
    auto stored = cell_value_json(*decoded);
    if (!stored) return std::unexpected(stored.error());
    changed = true;
    if (*stored) out.append(name, std::move(**stored));
  }
  if (!changed) return std::string(data);
  return json::write(json::Value(std::move(out)));
}

Result<void> queue_record_auto_run_events(WorkspaceStore& store, std::string_view table_id, std::string_view record_id,
                                          std::int64_t now) {
  Connection& c = store.connection();
  struct Grant {
    std::string field_ids_json;
    std::int64_t generation;
  };
  std::vector<Grant> grants;
  {
    auto stmt = c.cached(
        "SELECT field_ids_json, generation FROM table_auto_run_grants WHERE table_id = ?1 "
        "AND state IN ('active', 'paused_until_reset')");
    if (!stmt || !(*stmt)->bind(1, table_id)) return storage_failed();
    while (true) {
      auto row = (*stmt)->step();
      if (!row) return std::unexpected(row.error());
      if (!*row) break;
      grants.push_back(Grant{(*stmt)->column_text(0), (*stmt)->column_int64(1)});
    }
  }
  for (const auto& grant : grants) {
    auto before = c.total_changes();
    auto insert = run_sql(c,
                          "INSERT OR IGNORE INTO table_auto_run_events (table_id, field_id, record_id, generation, "
                          "source, created_at_utc_ms) SELECT ?1, value, ?2, ?3, 'grant', ?4 FROM json_each(?5)",
                          table_id, record_id, grant.generation, now, grant.field_ids_json);
    if (!insert) return insert;
    auto added = c.total_changes() - before;
    if (added > 0) {
      auto raise = run_sql(c,
                           "UPDATE table_auto_run_grants SET pending_event_count = "
                           "MIN(?2, pending_event_count + ?3) WHERE table_id = ?1",
                           table_id, kMaxPendingAutoRunEvents, added);
      if (!raise) return raise;
    }
  }
  return {};
}

}  // namespace korvell::storage
