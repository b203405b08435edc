// Find and replace over one text-valued field (Text, Url, Email, Phone,
// SingleSelect; for a select field the choice names are searched and a
// replacement must name a choice) across every row of a table: a preview that
// writes nothing, and an apply that writes every change under one commit
// "Find and replace" (undone as one), with its audit event and, in a
// cloud-bound workspace, one upsert_cells operation per changed record.
//
// Audit metadata: {"source":"ui","op":"find_replace","table_id","field_id",
//                  "changed","refused","regex","only_empty"}
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/cell_value.hpp"
#include "model/find_pattern.hpp"
#include "storage/records/table_schema.hpp"

namespace korvell::storage {

using FindReplaceOptions = model::FindReplaceRequest;
using FindPattern = model::FindMatcher;

inline constexpr std::size_t kMaxFindReplaceSamples = 5;

struct FindReplaceSample {
  std::string record_id;
  std::string before;  // the searched text
  std::string after;   // the new text before the field's validation
  bool operator==(const FindReplaceSample&) const = default;
};

struct FindReplaceScan {
  std::vector<std::pair<std::string, model::CellValue>> changes;  // in scan order
  std::vector<FindReplaceSample> samples;
  std::uint64_t refused = 0;
};

struct FindReplacePreview {
  std::vector<FindReplaceSample> samples;
  std::uint64_t changed = 0;
  std::uint64_t refused = 0;
};

struct FindReplaceResult {
  std::string commit_id;
  std::uint64_t changed = 0;
  std::uint64_t refused = 0;
};

// The table's fields, once the field is found among them and searchable.
Result<std::vector<FieldDef>> load_find_replace_fields(WorkspaceStore& store, std::string_view table_id,
                                                       std::string_view field_id);
Result<FindReplaceScan> scan_find_replace(WorkspaceStore& store, std::string_view table_id, const FieldDef& field,
                                          const FindPattern& pattern);
Result<FindReplacePreview> preview_find_replace(WorkspaceStore& store, std::string_view table_id,
                                                std::string_view field_id, const FindReplaceOptions& options);
// InvalidValue "nothing to replace" when no row would change.
Result<FindReplaceResult> find_replace(WorkspaceStore& store, std::string_view table_id, std::string_view field_id,
                                       const FindReplaceOptions& options, bool from_agent_tool);

}  // namespace korvell::storage
