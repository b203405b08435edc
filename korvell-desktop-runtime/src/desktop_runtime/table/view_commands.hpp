// A table's saved views: the list with the one shown, the view commands
// (create, rename, duplicate, delete, activate, reorder) and changes of the
// shown view's column layout. The caller holds the store lock and the
// attribution scope (the command frame).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "desktop_runtime/table/command_frame.hpp"
#include "storage/tables/views/table_views.hpp"

namespace korvell::desktop_runtime {

struct ViewCommand {
  struct Create {
    std::string name;
  };
  struct Rename {
    std::string view_id;
    std::string name;
  };
  struct Duplicate {
    std::string view_id;
  };
  struct Delete {
    std::string view_id;
  };
  struct Activate {
    std::string view_id;
  };
  struct Reorder {
    std::vector<std::string> view_ids;
  };
  std::variant<Create, Rename, Duplicate, Delete, Activate, Reorder> command;
};

struct TableViewListing {
  std::vector<storage::TableViewDef> views;
  std::string active_view_id;
};

struct ColumnLayoutChange {
  struct Widths {
    std::vector<std::pair<std::string, std::uint32_t>> widths;
  };
  struct Visibility {
    std::vector<std::string> field_ids;
    bool visible = true;
  };
  struct Layout {
    std::vector<std::string> order;
    std::vector<std::pair<std::string, std::uint32_t>> widths;
  };
  std::variant<Widths, Visibility, Layout> change;
};

model::ModelResult<TableViewListing> list_views_with_active(storage::WorkspaceStore& store,
                                                            const std::string& table_id);
model::ModelResult<TableViewListing> apply_view_command(storage::WorkspaceStore& store, const std::string& table_id,
                                                        const ViewCommand& command);
model::ModelResult<void> apply_column_layout_change(storage::WorkspaceStore& store, const std::string& table_id,
                                                    const std::string& view_id, const ColumnLayoutChange& change);

}  // namespace korvell::desktop_runtime
