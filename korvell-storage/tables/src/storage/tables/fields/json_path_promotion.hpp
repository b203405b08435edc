// Turning JSON paths of a column's values into lookup columns: the request
// form and its checks, the preview (name, one sample value, inferred type),
// and the promotion of one or more paths over the same source column. The
// sample comes from a stored provider answer (an enrichment attempt) or from
// a record's cell of the source column; it decides only the new column's type.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/field_type.hpp"
#include "storage/tables/fields/promoted_fields.hpp"

namespace korvell::storage {

inline constexpr std::size_t kMaxPromotedPaths = 50;
inline constexpr std::size_t kPreviewChars = 120;

struct PromotePathSpec {
  std::string table_id;
  std::string source_field_id;
  std::string attempt_id;  // blank: the sample is a record's cell
  std::string json_path;   // JSON pointer into the sample
  std::string label;
  std::optional<std::string> record_id;
};

struct PromotionPreview {
  std::string label;
  std::vector<std::string> samples;  // exactly one
  std::string json_path;
  std::string provider_id;  // empty for a record sample
  model::FieldType field_type;
};

Result<void> validate_promote_path_spec(const PromotePathSpec& spec);
Result<PromotionPreview> preview_json_path_promotion(WorkspaceStore& store, const PromotePathSpec& spec);
Result<PromotionResult> promote_json_path(WorkspaceStore& store, const std::vector<PromotePathSpec>& specs);

}  // namespace korvell::storage
