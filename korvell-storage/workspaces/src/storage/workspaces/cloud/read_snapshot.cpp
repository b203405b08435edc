#include "storage/workspaces/cloud/read_snapshot.hpp"

#include "storage/database/keys/database_key.hpp"
#include "storage/database/migrations/schema_migrations.hpp"
#include "storage/database/sql_functions/formula_sql_functions.hpp"
#include "storage/database/workspace_store.hpp"

namespace korvell::storage {

Result<ReadSnapshot> open_read_snapshot(WorkspaceStore& store) {
  auto connection = Connection::open(store.path(), OpenOptions{.create = false, .read_only = true});
  if (!connection) return std::unexpected(connection.error());
  if (store.database_key()) {
    if (auto r = apply_database_key(*connection, *store.database_key()); !r) return std::unexpected(r.error());
  }
  // Filters, sorts and charts over formula fields call these, as on the store's own connection.
  if (auto r = register_formula_sql_functions(*connection); !r) return std::unexpected(r.error());
  if (auto r = connection->exec("PRAGMA foreign_keys = ON; PRAGMA query_only = ON; "
                                "PRAGMA cache_size = -64000; BEGIN DEFERRED;");
      !r) {
    return std::unexpected(r.error());
  }
  // The first read starts the snapshot.
  auto version = read_schema_version(*connection);
  if (!version) return std::unexpected(version.error());
  return ReadSnapshot{std::move(*connection), *version};
}

Result<std::pair<ReadSnapshot, ReadSnapshot>> open_read_snapshot_pair(WorkspaceStore& store) {
  auto first = open_read_snapshot(store);
  if (!first) return std::unexpected(first.error());
  auto second = open_read_snapshot(store);
  if (!second) return std::unexpected(second.error());
  return std::pair{std::move(*first), std::move(*second)};
}

}  // namespace korvell::storage
