#include "storage/tables/rows/dedupe/incoming_match.hpp"

#include <set>

#include "storage/database/commit_metadata.hpp"
#include "storage/database/sqlite/sql_steps.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/tables/rows/dedupe/dedupe_index.hpp"

namespace korvell::storage {

Result<IncomingDedupeOutcome> records_by_dedupe_keys(WorkspaceStore& store, std::string_view table_id,
                                                     const std::vector<CellMap>& incoming,
                                                     const RecordExclusion& excluded) {
  auto spec = read_table_dedupe(store, table_id);
  if (!spec) return std::unexpected(spec.error());
  if (!*spec) return IncomingDedupeOutcome{};
  auto fields = load_table_fields(store, table_id);
  if (!fields) return std::unexpected(fields.error());
  FieldTypeMap stored = stored_field_types(*fields);
  formula::DedupeFieldMap kinds = dedupe_field_map(stored);
  auto plan = formula::active_dedupe_spec(**spec, kinds);
  if (!plan) return IncomingDedupeOutcome{};

  std::vector<std::vector<std::string>> row_keys;
  std::set<std::string> distinct;
  for (const auto& values : incoming) {
    row_keys.push_back(formula::dedupe_keys_for_record(values, kinds, plan->tiers));
    distinct.insert(row_keys.back().begin(), row_keys.back().end());
  }
  if (distinct.empty()) return IncomingDedupeOutcome{};
  if (auto ok = refresh_dedupe_index(store, table_id, plan->tiers, *fields, false); !ok) {
    return std::unexpected(ok.error());
  }
  std::map<std::string, std::vector<std::string>, std::less<>> stored_by_key;
  {
    auto stmt = store.connection().prepare(
        "SELECT k.dedupe_key, k.record_id FROM json_each(?2) j JOIN local_dedupe_keys k "
        "ON k.table_id = ?1 AND k.dedupe_key = j.value ORDER BY k.record_id");
    std::string keys_json = json_string_array(std::vector<std::string>(distinct.begin(), distinct.end()));
    if (!stmt || !bind_all(*stmt, table_id, keys_json)) return storage_failed();
    while (true) {
      auto row = stmt->step();
      if (!row) return std::unexpected(row.error());
      if (!*row) break;
      std::string record_id = stmt->column_text(1);
      if (excluded && excluded(record_id)) continue;
      stored_by_key[stmt->column_text(0)].push_back(std::move(record_id));
    }
  }
  auto decision = formula::plan_incoming_duplicates(stored_by_key, row_keys, plan->keep_newest);
  IncomingDedupeOutcome outcome{
      std::move(decision.rows_to_drop), std::move(decision.records_to_replace), std::move(row_keys), {}};
  for (const auto& [row, target] : decision.duplicate_of) outcome.row_matches.emplace(row, duplicate_of(target));
  return outcome;
}

Result<IncomingDedupeOutcome> dedupe_incoming_rows(WorkspaceStore& store, std::string_view table_id,
                                                   const std::vector<RecordRow>& incoming) {
  std::vector<CellMap> values;
  values.reserve(incoming.size());
  for (const auto& row : incoming) values.push_back(row.fields);
  return records_by_dedupe_keys(store, table_id, values, nullptr);
}

}  // namespace korvell::storage
