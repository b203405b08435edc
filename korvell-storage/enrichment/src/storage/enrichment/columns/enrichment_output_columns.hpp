// An enrichment column whose method answers with a JSON object described by
// the constant input "schema" (a method with the output path "/json") is
// created together with one output column per typed top-level property: a
// JSON_LOOKUP of the property in the enrichment cell, placed right after the
// column, all in one commit through the promotion write. Every other column
// is created as a plain enrichment column.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/json/value.hpp"
#include "storage/enrichment/columns/enrichment_columns.hpp"
#include "storage/tables/fields/promoted_fields.hpp"

namespace korvell::storage {

inline constexpr std::size_t kMaxOutputColumns = 49;

struct EnrichmentColumnWithOutputs {
  std::string field_id;
  std::string commit_id;
  std::vector<std::string> output_field_ids;  // schema order
};

Result<EnrichmentColumnWithOutputs> add_enrichment_column_with_outputs(WorkspaceStore& store, std::string_view table_id,
                                                                       std::string_view label,
                                                                       model::EnrichmentConfig config,
                                                                       const std::optional<ColumnPlacement>& placement);

// The output columns and their JSON pointers, in the same order.
Result<std::pair<std::vector<PromotedField>, std::vector<std::string>>> plan_output_columns(
    const std::vector<FieldDef>& table_fields, const FieldDef& enrichment_field, const platform::json::Value& schema,
    std::string_view output_path, std::vector<std::string>& keys);

// A label from the last n name segments of a JSON pointer ("/linkedin_url"
// gives "LinkedIn URL"); index segments are skipped.
std::string label_from_path(std::string_view path, std::size_t n);

// The "schema" input as a checked JSON Schema object; none when absent, not a
// constant, null or blank text.
Result<std::optional<platform::json::Value>> input_json_schema(const model::InputMap& inputs);

}  // namespace korvell::storage
