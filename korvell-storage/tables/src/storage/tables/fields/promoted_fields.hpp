// Promotion: new fields made out of a JSON-valued column (Json or
// Enrichment), placed right after it in the active view order, all in one
// commit with one audit event and one upsert_field operation per new field.
// A lookup field (a Formula JSON_LOOKUP over the source and a path) stores
// nothing; a stored field (Text, Url, Email, Phone, Number, Boolean, Json) is
// filled once by one UPDATE over the table:
//
//   UPDATE local_record_data SET fields = jsonb_set(fields, ?1, <value>),
//          updated_at_utc_ms = ?2
//    WHERE table_id = ?3 AND json_extract(fields, ?4) IS NOT NULL
//      AND json_valid(json_extract(fields, ?4))
//      AND json_type(json(json_extract(fields, ?4)), ?5) IN (<types>)
//   ?1 new field's path in fields, ?2 now, ?3 table, ?4 source field's path,
//   ?5 the promoted path. Forms:
//     number  (Number)                  the number          'integer','real'
//     boolean (Boolean)                 JSON true/false     'true','false'
//     json    (Json)                    quoted JSON text    'object','array'
//     text    (Text, Url, Email, Phone) quoted text         'text','integer','real','true','false'
//
// Audit metadata: one field and one path: {"attempt_id","json_path","field_id"};
// otherwise {"attempt_id","json_paths":[…],"field_ids":[…]}.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/history/audit_event.hpp"
#include "storage/history/commit_record.hpp"
#include "storage/records/table_schema.hpp"

namespace korvell::storage {

struct PromotedField {
  FieldDef field;
  std::string path;  // SQLite JSON path inside a source value ("$…")
};

struct PromotionResult {
  std::vector<std::string> field_ids;
  std::string commit_id;
};

Result<PromotionResult> promote_fields(WorkspaceStore& store, const TableSchema& table,
                                       std::string_view source_field_id, std::vector<PromotedField> fields,
                                       std::string_view source_reference, const std::vector<std::string>& paths);
// Returns the number of record rows the backfills changed.
Result<std::int64_t> write_promoted_fields(WorkspaceStore& store, std::string_view workspace_id,
                                           std::string_view table_id, std::string_view source_field_id,
                                           const std::vector<PromotedField>& fields, std::int64_t position,
                                           const CommitRecord& commit, const AuditEvent& audit);
// None for a valid lookup of the source.
Result<std::optional<std::string>> backfill_statement(const PromotedField& field, std::string_view source_field_id);
Result<AuditEvent> promotion_audit_event(std::string_view workspace_id, const std::vector<std::string>& field_ids,
                                         std::string_view source_reference, const std::vector<std::string>& paths);
Result<void> queue_promoted_field_sync_ops(WorkspaceStore& store, const CommitRecord& commit, std::string_view table_id,
                                           const std::vector<PromotedField>& fields, std::int64_t position);

}  // namespace korvell::storage
