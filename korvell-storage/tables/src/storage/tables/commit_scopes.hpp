// The commit scopes of table and field changes.
#pragma once

#include <string>
#include <string_view>

#include "storage/database/commit_metadata.hpp"

namespace korvell::storage {

inline CommitScope commit_scope_for_table(std::string_view table_id) {
  CommitScope scope;
  scope.table_ids.emplace_back(table_id);
  return scope;
}

inline CommitScope commit_scope_for_field(std::string_view table_id, std::string_view field_id) {
  CommitScope scope = commit_scope_for_table(table_id);
  scope.field_ids.emplace_back(field_id);
  return scope;
}

}  // namespace korvell::storage
