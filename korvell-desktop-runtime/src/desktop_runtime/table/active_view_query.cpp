#include "desktop_runtime/table/active_view_query.hpp"

#include "storage/tables/views/active_view.hpp"

namespace korvell::desktop_runtime {

storage::Result<ViewQuery> active_view_query(storage::WorkspaceStore& store, std::string_view table_id) {
  auto view = storage::load_active_view(store, table_id);
  if (!view) return std::unexpected(view.error());
  return storage::decode_table_view(*view);
}

}  // namespace korvell::desktop_runtime
