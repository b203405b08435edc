// Creating an enrichment column in a local table: the configuration is
// settled (optionally by auto-mapping its inputs) and checked, the column is
// placed where the user asked (or appended) and written with one desktop
// commit "Add enrichment column" whose note names the column.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/enrichment_config.hpp"
#include "storage/enrichment/columns/input_auto_mapping.hpp"
#include "storage/history/commit_record.hpp"
#include "storage/records/table_schema.hpp"

namespace korvell::storage {

inline constexpr std::string_view kAddEnrichmentColumnMessage = "Add enrichment column";

// Where the new column goes as the user sees the columns: right after the
// anchor (after) or in its place, before it.
struct ColumnPlacement {
  std::string anchor_field_id;
  bool after = true;
};

struct EnrichmentColumnAdded {
  std::string field_id;
  std::string commit_id;
  std::vector<MappedInput> mapped_inputs;
};

Result<EnrichmentColumnAdded> add_enrichment_column(WorkspaceStore& store, std::string_view table_id,
                                                    std::string_view label, model::EnrichmentConfig config,
                                                    const std::optional<ColumnPlacement>& placement, bool auto_map);
std::vector<std::string> field_keys(const std::vector<FieldDef>& fields);

// The checks every enrichment column creation starts with: table id, label,
// anchor id ("table", "field label", "field").
Result<void> check_column_request(std::string_view table_id, std::string_view label,
                                  const std::optional<ColumnPlacement>& placement);
// The insert position of a placement; without one, after all fields.
Result<std::int64_t> placement_position(WorkspaceStore& store, const TableSchema& table,
                                        const std::optional<ColumnPlacement>& placement);
// A fresh field id and a key unique among `keys` (which gains it).
Result<std::pair<std::string, std::string>> new_field_identity(std::string_view label, std::vector<std::string>& keys);

}  // namespace korvell::storage
