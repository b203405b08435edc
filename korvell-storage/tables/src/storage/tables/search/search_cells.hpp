// Adding and removing the index entries of a scope, and giving fields their
// search slots. Every statement runs on the store's connection inside the
// caller's write transaction.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "storage/database/storage_result.hpp"
#include "storage/tables/search/search_scope.hpp"

namespace korvell::storage {
class WorkspaceStore;
class Statement;
}  // namespace korvell::storage

namespace korvell::storage::search {

enum class SyncMode { Add, Remove };

// How the records of a records scope hold their fields: in any order, or in
// the order of their table's slots (which then only decides how fast the
// entries are written, never which).
enum class StoredFieldOrder { Any, SlotOrder };

// Adds (or removes) the entry of every cell of the scope by the indexed-text
// rule; removing also drops the scope's ids from the two mark tables. One
// set-based statement per step; the first failure stops them.
Result<void> sync_search_cells(WorkspaceStore& store, const SearchScope& scope, SyncMode mode,
                               StoredFieldOrder order = StoredFieldOrder::Any);

// True when the table's slots ascend with its field ids (byte order).
Result<bool> slots_follow_field_ids(WorkspaceStore& store, std::string_view table_id);

// Binds the scope's JSON as ?1, or the table and field ids as ?1 and ?2.
Result<void> bind_scope(Statement& stmt, const SearchScope& scope);

// Gives each (table id, field id), in order, the lowest free slot of its
// table; indexes nothing. InvalidValue "search slots" when all 1024 are taken.
Result<void> assign_search_slots(WorkspaceStore& store, const std::vector<std::pair<std::string, std::string>>& fields);

// A slot for the field when it has none.
Result<void> ensure_search_slot(WorkspaceStore& store, std::string_view table_id, std::string_view field_id);

}  // namespace korvell::storage::search
