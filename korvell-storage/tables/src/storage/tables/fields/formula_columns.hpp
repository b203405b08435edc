// Formula columns: creating one after the table's fields, changing its
// expression (keeping or re-deriving what it shows), changing its display
// format, and the check that an expression does not read itself. A formula
// field keeps only its definition; no command here writes a cell, since
// values are computed whenever rows are read.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formula/formula_checks.hpp"
#include "model/formula_definition.hpp"
#include "storage/tables/fields/column_commands.hpp"

namespace korvell::storage {

Result<ColumnChange> create_formula_column(WorkspaceStore& store, std::string_view table_id, std::string_view label,
                                           std::string_view expression,
                                           const std::vector<std::string>& referenced_field_ids,
                                           std::optional<formula::FormulaOutputType> output_type);
Result<ColumnChange> update_formula_column(WorkspaceStore& store, std::string_view table_id, std::string_view field_id,
                                           std::string_view expression,
                                           const std::vector<std::string>& referenced_field_ids,
                                           std::optional<formula::FormulaOutputType> output_type);
Result<ColumnChange> format_formula_column(WorkspaceStore& store, std::string_view table_id, std::string_view field_id,
                                           const std::optional<model::FormulaFormat>& format);
// InvalidFormulaExpression "the formula would read itself: {A} -> {B} ..."
Result<void> refuse_formula_cycle(std::string_view field_id, std::string_view expression,
                                  const std::vector<FieldDef>& fields);
// What an existing definition shows; none for automatic.
std::optional<formula::FormulaOutputType> current_output_type(const model::FormulaDefinition& definition);
// InvalidArgument on "field_id" for a waterfall's merged or step column.
Result<void> ensure_not_waterfall_column(const std::vector<FieldDef>& fields, std::string_view field_id);

}  // namespace korvell::storage
