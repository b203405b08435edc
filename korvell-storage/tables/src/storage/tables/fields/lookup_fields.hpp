// Fields that read a value out of a JSON-valued column: the checked
// constructor of a field definition, and the Formula type of a lookup column
// (JSON_LOOKUP({source field id}, "<JSON pointer>")).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/formula_definition.hpp"
#include "storage/records/table_schema.hpp"

namespace korvell::storage {

inline constexpr std::string_view kJsonLookupFunction = "JSON_LOOKUP";

// InvalidValue "field", "field key" or "field label".
Result<FieldDef> new_field_def(std::string id, std::string key, std::string label, model::FieldType type);
// InvalidValue "json path" for a path that is not a stored JSON path.
Result<model::FieldType> json_lookup_field_type(std::string_view source_field_id, std::string_view pointer,
                                                std::optional<model::FormulaResultType> result_type);

}  // namespace korvell::storage
