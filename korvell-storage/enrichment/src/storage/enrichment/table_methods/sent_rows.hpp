// The send methods' reads and writes: planning a run (source items, existing
// row links, match-field look-ups, current target values) and writing the
// plan (new target rows, changed cells, row links) inside the run's
// transaction.
//
// Row links (table_row_links): one row per (source field, source record,
// item key) naming the target row an item was written to; "" is the item key
// of send_row. A link whose target row is gone counts as absent, so the next
// run creates a new row and moves the link. Item keys over 512 characters are
// kept as " sha256:" and the 64 hex digits of their digest.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "storage/enrichment/table_methods/sent_rows_plan.hpp"

namespace korvell::storage {

inline constexpr std::size_t kMaxListItems = 100;
inline constexpr std::size_t kMaxItemKeyChars = 512;

// The key of one list element: the first usable value at the item_key
// pointers, else "#" and the element's index; long keys hashed.
std::string list_item_key(const platform::json::Value& element, const std::vector<std::string>& item_key,
                          std::size_t index);

// Reads only (a match look-up may bring the target's match-key index up to
// date in its own transaction).
Result<SentRowsPlan> prepare_sent_rows(WorkspaceStore& store, std::string_view workspace_id, std::string_view table_id,
                                       std::string_view field_id, const std::vector<FieldDef>& fields,
                                       const std::vector<std::string>& record_ids, const SendInputs& inputs);
// Inside the caller's write transaction; returns the position given to the
// first new target row (the table's next position).
Result<std::int64_t> write_sent_rows(WorkspaceStore& store, std::string_view workspace_id, std::string_view table_id,
                                     std::string_view field_id, const SentRowsPlan& plan, std::int64_t now);

}  // namespace korvell::storage
