#include "storage/tables/fields/column_promotion.hpp"

namespace korvell::storage {

Result<std::string> promote_json_path_column(WorkspaceStore& store, const PromotePathSpec& request) {
  auto promoted = promote_json_path(store, {request});
  if (!promoted) return std::unexpected(promoted.error());
  if (promoted->field_ids.empty()) return storage_failed();
  return promoted->field_ids.front();
}

}  // namespace korvell::storage
