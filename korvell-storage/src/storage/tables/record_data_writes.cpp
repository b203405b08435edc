#include "storage/tables/record_data_writes.hpp"

#include "json/value.hpp"
#include "json/write.hpp"
#include "storage/search/search_upkeep.hpp"
#include "storage/sqlite/connection.hpp"
#include "storage/tables/sql_steps.hpp"
#include "storage/workspace_store.hpp"

namespace korvell::storage {

namespace json = platform::json;

namespace {

// Applies one record's patch member by member, in the order written.
constexpr std::string_view kPatchRecord =
    "UPDATE local_record_data SET fields = n.fields, updated_at_utc_ms = ?4 FROM ("
    "WITH RECURSIVE m(i, type, path) AS (SELECT row_number() OVER (), type, '$.\"' || key || '\"' "
    "FROM json_each(?2)), "
    "step(i, f) AS (SELECT 0, fields FROM local_record_data WHERE record_id = ?1 AND table_id = ?3 "
    "UNION ALL SELECT m.i, CASE WHEN m.type = 'null' THEN jsonb_remove(step.f, m.path) "
    "ELSE jsonb_set(step.f, m.path, ?2 -> m.path) END FROM step JOIN m ON m.i = step.i + 1) "
    "SELECT f AS fields FROM step ORDER BY i DESC LIMIT 1) AS n "
    "WHERE record_id = ?1 AND table_id = ?3 AND n.fields IS NOT local_record_data.fields";

// [[record id, patch text], ...]: also the cells scope of the index upkeep,
// whose keys name the touched fields.
std::string patch_list_json(const std::vector<RecordPatch>& patches) {
  json::Array list;
  list.reserve(patches.size());
  for (const auto& p : patches) list.push_back(json::Value(json::Array{json::Value(p.record_id), json::Value(p.patch)}));
  return json::write(json::Value(std::move(list)));
}

}  // namespace

Result<void> patch_record_data(WorkspaceStore& store, std::string_view table_id,
                               const std::vector<RecordPatch>& patches, std::int64_t now) {
  if (patches.empty()) return {};
  const search::SearchScope scope{search::SearchScope::Cells{patch_list_json(patches)}};
  Connection& c = store.connection();
  return search::write_with_search_upkeep(store, scope, [&]() -> Result<void> {
    auto update = c.cached(kPatchRecord);
    if (!update) return std::unexpected(update.error());
    for (const auto& p : patches) {
      (*update)->reset();
      if (auto ok = bind_all(**update, p.record_id, p.patch, table_id, now); !ok) return ok;
      if (auto ok = (*update)->run(); !ok) return ok;
    }
    return {};
  });
}

}  // namespace korvell::storage
