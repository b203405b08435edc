// Every write of record fields goes through `write_with_search_upkeep`:
//   1. remove the index entries of the scope's cells (old values),
//   2. take the write-owner marker (a marker left by an enclosing write
//      fails here: the procedure does not nest),
//   3. run the write,
//   4. release the marker, whether the write succeeded or not,
//   5. report the write's failure first, then the release's,
//   6. give search slots to the scope's fields that have none,
//   7. add the entries of the scope's cells (new values).
// Everything runs inside the caller's write transaction; after any failure
// the caller must roll back, which restores the entries removed in step 1.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/field_def.hpp"
#include "storage/database/storage_result.hpp"
#include "storage/tables/search/search_scope.hpp"

namespace korvell::storage {
class WorkspaceStore;
}

namespace korvell::storage::search {

// The (table id, field id) pairs to which a write may give values, each once,
// in the order the scope meets them. A writer that knows them hands them over
// so that step 6 checks only these fields instead of every cell of the scope.
// A records-scope write that hands them over stores each record's fields in
// ascending field id order (as new records' data objects are written).
using FilledFields = std::vector<std::pair<std::string, std::string>>;

namespace detail {
// Steps 1 and 2.
Result<void> begin_scope_write(WorkspaceStore& store, const SearchScope& scope);
// Step 4.
Result<void> release_write_owner(WorkspaceStore& store);
// Steps 6 and 7; `filled` may be null.
Result<void> finish_scope_write(WorkspaceStore& store, const SearchScope& scope, const FilledFields* filled);
}  // namespace detail

// `write` returns Result<T>; its result is returned after the index is current.
template <typename Write>
auto write_with_search_upkeep(WorkspaceStore& store, const SearchScope& scope, const FilledFields* filled,
                              Write&& write) -> decltype(write()) {
  if (auto ok = detail::begin_scope_write(store, scope); !ok) return std::unexpected(ok.error());
  auto result = write();
  auto released = detail::release_write_owner(store);
  if (!result) return result;
  if (!released) return std::unexpected(released.error());
  if (auto ok = detail::finish_scope_write(store, scope, filled); !ok) return std::unexpected(ok.error());
  return result;
}
template <typename Write>
auto write_with_search_upkeep(WorkspaceStore& store, const SearchScope& scope, Write&& write) -> decltype(write()) {
  return write_with_search_upkeep(store, scope, nullptr, std::forward<Write>(write));
}

// A table's id with the ids of its fields, as the cell writes check them.
struct TableFieldSet {
  std::string table_id;
  std::set<std::string, std::less<>> field_ids;
};
TableFieldSet table_field_set(std::string_view table_id, const std::vector<model::FieldDef>& fields);

// Sets one cell to the JSON value. InvalidValue "field table" for a field
// set of another table, "field" for a field not in the set; StorageFailed
// for a missing record. A value equal to the stored one changes nothing (not
// even updated_at_utc_ms).
Result<void> write_cell_values(WorkspaceStore& store, const TableFieldSet& fields, std::string_view table_id,
                               std::string_view record_id, std::string_view field_id, std::string_view value_json,
                               std::int64_t now_utc_ms);

// Removes one field from a record's field object (the time from the system
// clock). StorageFailed for a missing record.
Result<void> clear_cell_value(WorkspaceStore& store, std::string_view record_id, std::string_view field_id);

// Replaces the whole field object of each listed record; `scope` covers them.
Result<void> replace_record_fields(WorkspaceStore& store, const SearchScope& scope,
                                   const std::vector<std::pair<std::string, std::string>>& records,
                                   std::int64_t now_utc_ms);

// One bounded step (at most 200 pages) of index merging; true when it did work.
Result<bool> merge_search_index_step(WorkspaceStore& store);

}  // namespace korvell::storage::search
