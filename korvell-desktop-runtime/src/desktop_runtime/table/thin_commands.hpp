// The rest of the thin commands: each is its storage operation run in the
// command frame with the capability the window asks for, the result
// unchanged. They hold no logic of their own.
#pragma once

#include <utility>

#include "desktop_runtime/table/command_frame.hpp"
#include "desktop_runtime/table/view_commands.hpp"
#include "storage/tables/fields/column_deletion.hpp"
#include "storage/tables/fields/field_type_change.hpp"
#include "storage/tables/fields/formula_columns.hpp"
#include "storage/tables/fields/stored_formula_copies.hpp"
#include "storage/enrichment/columns/enrichment_columns.hpp"
#include "storage/tables/search/find_replace.hpp"
#include "storage/tables/rows/cell_edits.hpp"
#include "storage/tables/rows/dedupe/dedupe_index.hpp"
#include "storage/tables/rows/dedupe/dedupe_settings.hpp"
#include "storage/tables/rows/dedupe/duplicate_removal.hpp"
#include "storage/tables/views/table_views.hpp"
#include "storage/tables/views/view_query.hpp"

namespace korvell::desktop_runtime {

// Capability 0: the default view is made first when missing.
inline CommandResult<TableViewListing> load_table_views_command(const WorkspaceHandle& handle,
                                                                const std::string& table_id) {
  return run_local_command(handle, kCapabilityRead,
                           [&](storage::WorkspaceStore& store) -> model::ModelResult<TableViewListing> {
                             if (auto ok = storage::ensure_default_view_tx(store, table_id); !ok) {
                               return std::unexpected(ok.error());
                             }
                             return list_views_with_active(store, table_id);
                           });
}

// The view control passes capability 1 for changes, 0 for activation and order.
inline CommandResult<TableViewListing> apply_view_action_command(const WorkspaceHandle& handle,
                                                                 RoleCapability capability, const std::string& table_id,
                                                                 const ViewCommand& command) {
  return run_local_command(
      handle, capability, [&](storage::WorkspaceStore& store) { return apply_view_command(store, table_id, command); });
}

inline CommandResult<void> save_view_layout_command(const WorkspaceHandle& handle, const std::string& table_id,
                                                    const std::string& view_id, const ColumnLayoutChange& change) {
  return run_local_command(handle, kCapabilityRead, [&](storage::WorkspaceStore& store) {
    return apply_column_layout_change(store, table_id, view_id, change);
  });
}

// Without a field id a new formula column, with one an update that keeps it.
inline CommandResult<storage::ColumnChange> save_formula_column_command(
    const WorkspaceHandle& handle, const std::string& table_id, const std::optional<std::string>& field_id,
    const std::string& label, const std::string& expression, const std::vector<std::string>& referenced_field_ids,
    std::optional<formula::FormulaOutputType> output_type) {
  return run_local_command(handle, kCapabilityEdit, [&](storage::WorkspaceStore& store) {
    if (field_id) {
      return storage::update_formula_column(store, table_id, *field_id, expression, referenced_field_ids, output_type);
    }
    return storage::create_formula_column(store, table_id, label, expression, referenced_field_ids, output_type);
  });
}

template <typename... Args>
auto delete_column_command(const WorkspaceHandle& handle, Args&&... args) {
  return run_local_command(handle, kCapabilityEdit, [&](storage::WorkspaceStore& store) {
    return storage::delete_column(store, std::forward<Args>(args)...);
  });
}

template <typename... Args>
auto delete_columns_command(const WorkspaceHandle& handle, Args&&... args) {
  return run_local_command(handle, kCapabilityEdit, [&](storage::WorkspaceStore& store) {
    return storage::delete_columns(store, std::forward<Args>(args)...);
  });
}

template <typename... Args>
auto change_field_type_command(const WorkspaceHandle& handle, Args&&... args) {
  return run_local_command(handle, kCapabilityEdit, [&](storage::WorkspaceStore& store) {
    return storage::change_field_type(store, std::forward<Args>(args)...);
  });
}

template <typename... Args>
auto preview_field_type_change_command(const WorkspaceHandle& handle, Args&&... args) {
  return run_local_command(handle, kCapabilityRead, [&](storage::WorkspaceStore& store) {
    return storage::preview_field_type_change(store, std::forward<Args>(args)...);
  });
}

template <typename... Args>
auto edit_select_options_command(const WorkspaceHandle& handle, Args&&... args) {
  return run_local_command(handle, kCapabilityEdit, [&](storage::WorkspaceStore& store) {
    return storage::edit_select_options(store, std::forward<Args>(args)...);
  });
}

template <typename... Args>
auto format_formula_column_command(const WorkspaceHandle& handle, Args&&... args) {
  return run_local_command(handle, kCapabilityEdit, [&](storage::WorkspaceStore& store) {
    return storage::format_formula_column(store, std::forward<Args>(args)...);
  });
}

template <typename... Args>
auto convert_to_stored_field_command(const WorkspaceHandle& handle, Args&&... args) {
  return run_local_command(handle, kCapabilityEdit, [&](storage::WorkspaceStore& store) {
    return storage::convert_to_stored_field(store, std::forward<Args>(args)...);
  });
}

template <typename... Args>
auto duplicate_as_stored_field_command(const WorkspaceHandle& handle, Args&&... args) {
  return run_local_command(handle, kCapabilityEdit, [&](storage::WorkspaceStore& store) {
    return storage::duplicate_as_stored_field(store, std::forward<Args>(args)...);
  });
}

template <typename... Args>
auto add_enrichment_column_command(const WorkspaceHandle& handle, Args&&... args) {
  return run_local_command(handle, kCapabilityEdit, [&](storage::WorkspaceStore& store) {
    return storage::add_enrichment_column(store, std::forward<Args>(args)...);
  });
}

template <typename... Args>
auto update_cell_command(const WorkspaceHandle& handle, Args&&... args) {
  return run_local_command(handle, kCapabilityEdit, [&](storage::WorkspaceStore& store) {
    return storage::update_cell(store, std::forward<Args>(args)...);
  });
}

template <typename... Args>
auto replace_cell_override_command(const WorkspaceHandle& handle, Args&&... args) {
  return run_local_command(handle, kCapabilityEdit, [&](storage::WorkspaceStore& store) {
    return storage::replace_cell_override(store, std::forward<Args>(args)...);
  });
}

template <typename... Args>
auto find_replace_command(const WorkspaceHandle& handle, Args&&... args) {
  return run_local_command(handle, kCapabilityEdit, [&](storage::WorkspaceStore& store) {
    return storage::find_replace(store, std::forward<Args>(args)...);
  });
}

template <typename... Args>
auto preview_find_replace_command(const WorkspaceHandle& handle, Args&&... args) {
  return run_local_command(handle, kCapabilityEdit, [&](storage::WorkspaceStore& store) {
    return storage::preview_find_replace(store, std::forward<Args>(args)...);
  });
}

template <typename... Args>
auto preview_duplicates_command(const WorkspaceHandle& handle, Args&&... args) {
  return run_local_command(handle, kCapabilityEdit, [&](storage::WorkspaceStore& store) {
    return storage::preview_duplicates(store, std::forward<Args>(args)...);
  });
}

template <typename... Args>
auto remove_duplicates_command(const WorkspaceHandle& handle, Args&&... args) {
  return run_local_command(handle, kCapabilityEdit, [&](storage::WorkspaceStore& store) {
    return storage::remove_duplicates(store, std::forward<Args>(args)...);
  });
}

template <typename... Args>
auto read_table_dedupe_command(const WorkspaceHandle& handle, Args&&... args) {
  return run_local_command(handle, kCapabilityRead, [&](storage::WorkspaceStore& store) {
    return storage::read_table_dedupe(store, std::forward<Args>(args)...);
  });
}

template <typename... Args>
auto apply_table_dedupe_command(const WorkspaceHandle& handle, Args&&... args) {
  return run_local_command(handle, kCapabilityEdit, [&](storage::WorkspaceStore& store) {
    return storage::apply_table_dedupe(store, std::forward<Args>(args)...);
  });
}

template <typename... Args>
auto refresh_table_dedupe_keys_command(const WorkspaceHandle& handle, Args&&... args) {
  return run_local_command(handle, kCapabilityRead, [&](storage::WorkspaceStore& store) {
    return storage::refresh_table_dedupe_keys(store, std::forward<Args>(args)...);
  });
}

}  // namespace korvell::desktop_runtime
