// Pasting a block of copied cells into the grid: the clipboard text split
// the way spreadsheets copy (tabs, line ends, quoting), the records of the
// view from the anchor row down, each cell read by its field's type, all
// written under one commit "Paste". Computed fields are passed over.
//
// A pasted value that does not fit its field leaves that cell as it was and
// is counted in `unfit_values`: a paste never erases data because of a value
// it could not read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "desktop_runtime/table/command_frame.hpp"
#include "model/filter_spec.hpp"
#include "model/sort_spec.hpp"
#include "storage/history/commit_record.hpp"

namespace korvell::desktop_runtime {

inline constexpr std::size_t kMaxPasteRecords = 5000;
inline constexpr std::size_t kMaxPasteCells = 10000;

using PastedGrid = std::vector<std::vector<std::string>>;

PastedGrid split_pasted_text(std::string_view text);

struct PasteOutcome {
  std::vector<std::string> json_fields;  // text fields that received mostly JSON, by id
  storage::CommitRecord commit;
  std::uint64_t unfit_values = 0;  // left as they were
};

struct PasteRequest {
  std::string table_id;
  model::FilterGroup filter;
  std::vector<model::SortKey> sort;
  std::int64_t anchor_row = 0;
  std::vector<std::string> target_field_ids;
  std::string text;
};

model::ModelResult<PasteOutcome> paste_cells(storage::WorkspaceStore& store, const PasteRequest& request);

// Capability 1 in the frame.
CommandResult<PasteOutcome> paste_command(const WorkspaceHandle& handle, const PasteRequest& request);

}  // namespace korvell::desktop_runtime
