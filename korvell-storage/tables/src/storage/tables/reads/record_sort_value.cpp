#include "storage/tables/reads/record_sort_value.hpp"

#include <algorithm>
#include <cmath>

#include "contract/interface/sort_json.hpp"
#include "formula/compute/formula_plan.hpp"
#include "formula/formula_checks.hpp"
#include "model/field_def.hpp"
#include "model/json_path.hpp"
#include "model/select_choices.hpp"
#include "platform/crypto/sha256.hpp"
#include "platform/encoding/hex.hpp"
#include "platform/json/read.hpp"
#include "platform/json/write.hpp"
#include "query/filter/field_value_sql.hpp"

namespace korvell::storage {

namespace json = platform::json;
using model::CellValue;
using model::FieldTypeKind;
using query::WireValue;

namespace {

bool is_system_key(const model::SortKey& key) { return model::is_record_time_field(key.field_id); }

Result<WireValue> cell_sort_value(const CellValue& cell, FieldTypeKind type) {
  const auto one_of = [&](std::initializer_list<FieldTypeKind> kinds) {
    return std::find(kinds.begin(), kinds.end(), type) != kinds.end();
  };
  using K = FieldTypeKind;
  switch (cell.kind()) {
    case model::CellKind::Null:
      return WireValue(WireValue::Null{});
    case model::CellKind::Text:
      if (!one_of({K::Text, K::Url, K::Email, K::Phone, K::Formula, K::Enrichment})) break;
      if (cell.as_text().empty()) return WireValue(WireValue::Null{});
      return WireValue(WireValue::Text{cell.as_text()});
    case model::CellKind::Number:
      if (!one_of({K::Number, K::Formula, K::Enrichment}) || !std::isfinite(cell.as_number())) break;
      return WireValue(WireValue::Number{cell.as_number()});
    case model::CellKind::Boolean:
      if (!one_of({K::Boolean, K::Formula, K::Enrichment})) break;
      return WireValue(WireValue::Boolean{cell.as_boolean()});
    case model::CellKind::Date:
      if (!one_of({K::Date, K::Formula})) break;
      return WireValue(WireValue::Number{static_cast<double>(cell.as_date())});
    case model::CellKind::Json:
      if (!one_of({K::Json, K::Enrichment, K::Formula})) break;
      return WireValue(WireValue::Text{cell.as_json()});
  }
  return invalid_value("cursor");
}

// A choice's index in the list, the list's length when it is not listed.
double choice_index(const std::vector<std::string>& ids, std::string_view id) {
  auto at = std::find(ids.begin(), ids.end(), id);
  return static_cast<double>(at - ids.begin());
}

WireValue part_sort_value(const CellValue& cell, const query::SortTarget::FieldPart& part) {
  const std::string* text = cell.if_text_or_json();
  if (text == nullptr) return WireValue::Null{};
  auto document = json::parse(*text);
  if (!document) return WireValue::Null{};
  auto at = model::json_value_at_pointer(*document, part.pointer);
  if (!at) return WireValue::Null{};
  const json::Value& v = **at;
  if (v.is_string()) {
    if (part.choice_ids) return WireValue::Number{choice_index(*part.choice_ids, v.as_string())};
    if (v.as_string().empty()) return WireValue::Null{};
    return WireValue::Text{v.as_string()};
  }
  if (v.is_number()) {
    const double d = v.as_number().as_f64();
    if (std::isfinite(d)) return WireValue::Number{d};
    return WireValue::Null{};
  }
  if (v.is_bool()) return WireValue::Boolean{v.as_bool()};
  return WireValue::Null{};
}

Result<WireValue> formula_sort_value(const RecordRow& record, const FieldDef& field, std::span<const FieldDef> fields) {
  formula::FormulaRow row;
  for (const auto& [id, value] : record.fields) {
    const FieldDef* f = model::find_field(fields, id);
    if (f != nullptr && f->type.kind() != FieldTypeKind::Formula) row.emplace(id, value);
  }
  auto computed = formula::compute_field_value(fields, row, field.id);
  if (!computed) return WireValue(WireValue::Null{});
  const auto& definition = field.type.get_if<model::FieldType::Formula>()->definition;
  if (auto lookup = formula::json_lookup_parts(definition);
      lookup && lookup->result_type == model::FormulaResultType::Number && !computed->is_number()) {
    return WireValue(WireValue::Null{});
  }
  return cell_sort_value(*computed, FieldTypeKind::Formula);
}

}  // namespace

Result<WireValue> record_sort_value(const RecordRow& record, const model::SortKey& key,
                                    std::span<const FieldDef> fields) {
  auto target = query::resolve_sort_target(key, fields);
  if (!target) return std::unexpected(target.error());
  if (std::holds_alternative<query::SortTarget::SystemColumn>(target->target)) return WireValue(WireValue::Null{});
  const auto found = record.fields.find(key.field_id);
  const CellValue empty;
  const CellValue& cell = found == record.fields.end() ? empty : found->second;
  if (const auto* part = std::get_if<query::SortTarget::FieldPart>(&target->target)) {
    return part_sort_value(cell, *part);
  }
  const FieldDef& field = *std::get<query::SortTarget::FieldValue>(target->target).field;
  if (field.type.kind() == FieldTypeKind::Formula) return formula_sort_value(record, field, fields);
  if (const auto* config = field.type.select_config()) {
    const auto chosen = model::cell_choice_names(cell);
    if (chosen.empty()) return WireValue(WireValue::Null{});
    std::vector<std::string> ids;
    for (const auto& c : config->choices) ids.push_back(c.id);
    return WireValue(WireValue::Number{choice_index(ids, chosen.front())});
  }
  return cell_sort_value(cell, field.type.kind());
}

std::string text_reference_of(std::string_view table_id, std::string_view record_id,
                              std::span<const model::SortKey> keys, std::size_t index, std::string_view text) {
  std::string document = "[";
  json::write_string(document, table_id);
  document += ',';
  json::write_string(document, record_id);
  document += ',' + contract::sort_spec_to_json(model::SortSpec{{keys.begin(), keys.end()}}) + ',' +
              std::to_string(index) + ',';
  json::write_string(document, text);
  document += ']';
  const auto digest = platform::crypto::sha256(platform::as_bytes(document));
  return platform::encoding::hex_encode(digest);
}

std::vector<std::string> sort_value_inputs(std::span<const model::SortKey> keys, std::span<const FieldDef> fields) {
  std::vector<std::string> ids;
  std::vector<std::string> formula_ids;
  for (const auto& key : keys) {
    if (is_system_key(key)) continue;
    ids.push_back(key.field_id);
    const FieldDef* f = model::find_field(fields, key.field_id);
    if (f != nullptr && f->type.kind() == FieldTypeKind::Formula) formula_ids.push_back(f->id);
  }
  if (!formula_ids.empty()) {
    const auto plan = formula::compile_table_formulas(fields);
    for (auto& id : formula::fields_with_formula_inputs(plan, formula_ids)) ids.push_back(std::move(id));
  }
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

}  // namespace korvell::storage
