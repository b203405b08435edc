// A table's deduplication spec (local_table_dedupe) and its key index
// (local_dedupe_keys). Triggers mark records whose data changed as dirty
// (local_dedupe_dirty) while the spec is on; the index is brought up to date
// lazily, in batches of 5000, before it is read. `indexed_spec` holds the
// text of the plan the index was built for; a different text (or NULL)
// rebuilds the index from scratch:
//   [<tiers as JSON arrays of field ids>,{<field id>:<field type JSON>...}]
// with the field ids of the tiers once each in ascending byte order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/table_dedupe.hpp"
#include "storage/tables/rows/dedupe/dedupe_rules.hpp"

namespace korvell::storage {

inline constexpr std::int64_t kDedupeRefreshBatch = 5000;
inline constexpr std::size_t kMaxDedupeJsonBytes = 4096;

Result<std::optional<model::TableDedupe>> read_table_dedupe(WorkspaceStore& store, std::string_view table_id);
// Shape and id checks, then upsert inside the caller's transaction.
Result<void> write_table_dedupe(Connection& connection, std::string_view table_id, const model::TableDedupe& spec);
// The tier-count and tier-size check ("dedupe keys") and the field id check
// ("field") shared by every writer of a spec.
Result<void> check_dedupe_tiers(const std::vector<std::vector<std::string>>& tiers);
Result<std::string> indexed_spec_text(const std::vector<std::vector<std::string>>& tiers, const FieldTypeMap& stored);
// Records still dirty (0 when unbounded).
Result<std::int64_t> refresh_dedupe_index(WorkspaceStore& store, std::string_view table_id,
                                          const std::vector<std::vector<std::string>>& tiers,
                                          const std::vector<FieldDef>& fields, bool bounded);
Result<void> write_dedupe_keys(Connection& connection, std::string_view table_id,
                               const std::vector<std::pair<std::string, std::vector<std::string>>>& entries);
Result<std::int64_t> count_dirty_dedupe_rows(Connection& connection, std::string_view table_id);
Result<std::int64_t> refresh_table_dedupe_keys(WorkspaceStore& store, std::string_view table_id);
Result<void> refresh_all_dedupe_indexes(WorkspaceStore& store);

}  // namespace korvell::storage
