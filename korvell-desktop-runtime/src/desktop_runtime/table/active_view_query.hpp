// The filter and sort of the view that is active for a table, as the user
// sees it: the remembered active view, else the default view, else the
// empty query. An unreadable stored filter or sort fails the whole query.
#pragma once

#include <string_view>
#include <utility>

#include "model/filter_spec.hpp"
#include "model/sort_spec.hpp"
#include "storage/database/storage_result.hpp"

namespace korvell::storage {
class WorkspaceStore;
}

namespace korvell::desktop_runtime {

using ViewQuery = std::pair<model::FilterSpec, model::SortSpec>;

// EmptyValue "table" for a blank id; InvalidValue "table view" for a stored
// text that does not read.
storage::Result<ViewQuery> active_view_query(storage::WorkspaceStore& store, std::string_view table_id);

}  // namespace korvell::desktop_runtime
