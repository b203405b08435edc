// The single writer of field rows: checks, per-table limits (120 fields, 60
// enrichment fields, labels unique when trimmed and lower-cased), the row
// with its default-view column (width 180, visible), and the table's live
// auto-run grant when a new enrichment field arrives.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/field_type.hpp"
#include "storage/records/table_schema.hpp"

namespace korvell::storage {

inline constexpr std::size_t kMaxTableFields = 120;
inline constexpr std::size_t kMaxEnrichmentFields = 60;
inline constexpr std::int64_t kDefaultColumnWidthPx = 180;

// "view_default_" + table id.
std::string default_view_id(std::string_view table_id);

// Inside the caller's write transaction.
Result<void> insert_field(WorkspaceStore& store, std::string_view table_id, const FieldDef& field,
                          std::int64_t position, std::int64_t now);
Result<void> check_table_field_limits(WorkspaceStore& store, std::string_view table_id,
                                      const std::vector<FieldDef>& fields);
Result<void> upsert_field_row(WorkspaceStore& store, std::string_view table_id, const FieldDef& field,
                              std::int64_t position, std::int64_t now);
Result<std::string> field_type_json_text(const model::FieldType& type);
// SHA-256 of the configuration's JSON form, 64 lowercase hex digits.
Result<std::string> enrichment_config_hash(const model::FieldType& enrichment_type);

}  // namespace korvell::storage
