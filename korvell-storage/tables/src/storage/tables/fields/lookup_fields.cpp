#include "storage/tables/fields/lookup_fields.hpp"

#include "formula/formula_checks.hpp"
#include "model/json_path.hpp"
#include "model/labels.hpp"
#include "platform/json/write.hpp"
#include "storage/database/ids.hpp"

namespace korvell::storage {

Result<FieldDef> new_field_def(std::string id, std::string key, std::string label, model::FieldType type) {
  if (auto ok = require_identifier(id, "field"); !ok) return std::unexpected(ok.error());
  if (auto ok = require_identifier(key, "field key"); !ok) return std::unexpected(ok.error());
  if (auto ok = check_short_label(label, "field label"); !ok) return std::unexpected(ok.error());
  return FieldDef{std::move(id), std::move(key), std::move(label), std::move(type)};
}

Result<model::FieldType> json_lookup_field_type(std::string_view source_field_id, std::string_view pointer,
                                                std::optional<model::FormulaResultType> result_type) {
  if (auto ok = model::validate_json_path(pointer); !ok) return invalid_value("json path");
  model::FormulaDefinition definition;
  definition.expression = std::string(kJsonLookupFunction) + "({" + std::string(source_field_id) + "}, " +
                          platform::json::quote(pointer) + ")";
  definition.referenced_field_ids = {std::string(source_field_id)};
  definition.result_type = result_type;
  if (auto ok = formula::validate_formula_definition(definition); !ok) return std::unexpected(ok.error());
  return model::FieldType{model::FieldType::Formula{std::move(definition)}};
}

}  // namespace korvell::storage
