#include "storage/tables/rows/record_data_writes.hpp"

#include <optional>

#include "platform/json/write.hpp"
#include "storage/database/sqlite/connection.hpp"
#include "storage/database/sqlite/sql_steps.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/tables/search/search_upkeep.hpp"

namespace korvell::storage {

namespace {

// A patch of scalar values as one merge patch: each member replaces or (when
// null) removes its field, new fields going last in the patch's order.
constexpr std::string_view kMergeRecord =
    "UPDATE local_record_data SET fields = jsonb_patch(fields, ?2), updated_at_utc_ms = ?4 "
    "WHERE record_id = ?1 AND table_id = ?3 AND jsonb_patch(fields, ?2) IS NOT fields";

// A patch holding objects, applied member by member in the order written so
// that an object replaces the stored value instead of merging into it.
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
  std::string out = "[";
  for (const auto& p : patches) {
    if (out.size() > 1) out += ',';
    out += '[';
    platform::json::write_string(out, p.record_id);
    out += ',';
    platform::json::write_string(out, p.patch);
    out += ']';
  }
  out += ']';
  return out;
}

}  // namespace

Result<void> patch_record_data(WorkspaceStore& store, std::string_view table_id,
                               const std::vector<RecordPatch>& patches, const std::vector<std::string>& field_ids,
                               std::int64_t now) {
  if (patches.empty()) return {};
  const search::SearchScope scope{search::SearchScope::Cells{patch_list_json(patches)}};
  search::FilledFields filled;
  filled.reserve(field_ids.size());
  for (const auto& id : field_ids) filled.emplace_back(std::string(table_id), id);
  Connection& c = store.connection();
  return search::write_with_search_upkeep(store, scope, &filled, [&]() -> Result<void> {
    // Both statements are held for the whole batch.
    std::optional<CachedStatement> merge;
    std::optional<CachedStatement> stepwise;
    for (const auto& p : patches) {
      std::optional<CachedStatement>& held = p.has_object_value ? stepwise : merge;
      if (!held) {
        auto stmt = c.cached(p.has_object_value ? kPatchRecord : kMergeRecord);
        if (!stmt) return std::unexpected(stmt.error());
        held.emplace(std::move(*stmt));
      }
      Statement& update = **held;
      update.reset();
      if (auto ok = bind_all(update, p.record_id, p.patch, table_id, now); !ok) return ok;
      if (auto ok = update.run(); !ok) return ok;
    }
    return {};
  });
}

}  // namespace korvell::storage
