// Turning a formula column's computed values into stored ones: converting
// the column in place into a stored field of the matching type, or adding a
// stored copy right of it. Every row is evaluated through the table's formula
// plan before anything is written; a row whose formula fails or yields
// nothing stays without a value.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formula/formula_checks.hpp"
#include "storage/records/record_reading.hpp"
#include "storage/tables/fields/column_commands.hpp"
#include "storage/tables/fields/field_type_change.hpp"

namespace korvell::storage {

struct ConversionCounts {
  std::uint64_t converted = 0;
  std::uint64_t emptied = 0;
  std::uint64_t blank = 0;
};

Result<FieldTypeChangeResult> convert_to_stored_field(WorkspaceStore& store, std::string_view table_id,
                                                      std::string_view field_id);
Result<ColumnChange> duplicate_as_stored_field(WorkspaceStore& store, std::string_view table_id,
                                               std::string_view field_id,
                                               std::optional<formula::FormulaOutputType> output_type);
// Text, Number, Boolean or Date; never fails.
model::FieldType stored_type_for_formula(const model::FormulaDefinition& definition,
                                         const std::vector<FieldDef>& fields,
                                         std::optional<formula::FormulaOutputType> output_type);
// One entry per record, in record order.
Result<std::vector<ConversionEntry>> compute_stored_values(const TableSchema& table, std::string_view field_id,
                                                           const model::FieldType& stored_type,
                                                           const std::vector<RecordRow>& records);
ConversionCounts count_conversion_outcomes(const std::vector<ConversionEntry>& entries);

}  // namespace korvell::storage
