// The single-path entry of JSON path promotion: one value inside a JSON or
// enrichment column becomes a column of its own, and the new column's id
// comes back.
#pragma once

#include <string>

#include "storage/tables/fields/json_path_promotion.hpp"

namespace korvell::storage {

// StorageFailed when the promotion reports success but created no column.
Result<std::string> promote_json_path_column(WorkspaceStore& store, const PromotePathSpec& request);

}  // namespace korvell::storage
