// Edits of single cells and of cell selections, all ending in the cell
// writer or the record writers with one commit each:
//   clear_cells      "Clear cells": empties a set of cells
//   set_cell_value   "Update cell": one typed edit, read by the field's type
//                    (an edit of a Formula cell becomes a manual override)
//   update_cell      "Update cell": a select cell, possibly adding a choice to
//                    the field in the same commit
//   edit_computed_cell / replace_cell_override: manual overrides of Formula
//                    cells ("Edit computed cell", "Source updated, your edit
//                    replaced")
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "model/cell_value.hpp"
#include "model/validation/cell_checks.hpp"
#include "storage/history/commit_record.hpp"
#include "storage/tables/rows/cell_writer.hpp"

namespace korvell::storage {

struct CellRef {
  std::string record_id;
  std::string field_id;
};

// The input of one edit as the cell editor delivers it.
using CellInput = model::CellEditValue;

struct CellEditResult {
  std::string table_id;
  std::string commit_id;
  model::CellValue value;
};

inline constexpr std::size_t kMaxOverrideCleanupRecords = 100'000;

Result<std::pair<std::string, std::size_t>> clear_cells(WorkspaceStore& store, std::string_view table_id,
                                                        const std::vector<CellRef>& cells);
std::set<std::string> distinct_record_ids(const std::vector<CellWrite>& cells);
std::vector<std::string> first_ids(const std::set<std::string>& ids, std::size_t n);
std::set<std::string> pasted_text_fields(const std::vector<FieldDef>& fields,
                                         const std::vector<std::pair<std::string, std::string>>& pairs);

Result<CellEditResult> set_cell_value(WorkspaceStore& store, std::string_view record_id, std::string_view field_id,
                                      const CellInput& input);
Result<void> write_cell_value(WorkspaceStore& store, std::string_view workspace_id, std::string_view table_id,
                              const std::vector<FieldDef>& fields, std::string_view record_id,
                              std::string_view field_id, const model::CellValue& value, const CommitRecord& commit);

Result<CellEditResult> update_cell(WorkspaceStore& store, std::string_view record_id, std::string_view field_id,
                                   const std::vector<std::string>& chosen,
                                   const std::optional<std::string>& new_option);

Result<CellEditResult> edit_computed_cell(WorkspaceStore& store, std::string_view record_id, std::string_view field_id,
                                          const std::optional<std::string>& text);
Result<std::optional<std::string>> replace_cell_override(WorkspaceStore& store, std::string_view table_id,
                                                         const std::vector<std::string>& record_ids);

}  // namespace korvell::storage
