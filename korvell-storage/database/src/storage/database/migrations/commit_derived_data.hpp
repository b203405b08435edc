// Commit data derived from the commit rows themselves, filled for commits
// written before the columns and tables existed (or by code that failed to
// write them): short ids, the commit list metadata rows and the per-commit
// table scope. The schema runner calls both routines on every open; on a
// healthy database they only read.
#pragma once

#include <cstdint>
#include <string_view>

#include "storage/database/storage_result.hpp"

namespace korvell::storage {

class Connection;

// Gives every commit without a short id the id derived from its commit id;
// on a collision, up to 7 random ids. Each update commits by itself.
Result<void> backfill_commit_short_ids(Connection& connection);
// Rebuilds commit_list_metadata and commit_table_scope when a row is missing
// or disagrees with its commit; all-or-nothing when it opens the transaction.
Result<void> rebuild_commit_list_metadata(Connection& connection);
// "commits" or "commit_list_metadata".
Result<std::int64_t> count_rows(Connection& connection, std::string_view table);

}  // namespace korvell::storage
