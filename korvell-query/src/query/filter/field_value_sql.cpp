#include "query/filter/field_value_sql.hpp"

#include <array>
#include <utility>

#include "connector_kit/waterfall_detection.hpp"
#include "connector_kit/waterfall_texts.hpp"
#include "formula/formula_checks.hpp"
#include "model/field_def.hpp"
#include "model/json_path.hpp"
#include "model/labels.hpp"
#include "platform/unicode/text_length.hpp"

namespace korvell::query {

using model::FieldDef;
using model::FieldTypeKind;
using model::FilterOperator;
using model::ModelError;
using model::ModelResult;
using Op = FilterOperator;

namespace {

auto invalid(std::string_view label) { return std::unexpected(ModelError::invalid_value(std::string(label))); }

constexpr std::string_view kBase = "json_extract(d.fields, ?)";

// The guarded read of one plain field type. `type_test` follows
// "json_type(d.fields, ?) "; `value` is what the guard yields.
std::string guarded(std::string_view type_test, std::string_view value) {
  return std::string("CASE WHEN json_type(d.fields, ?) ") + std::string(type_test) + " THEN " + std::string(value) +
         " END";
}

SqlFragment with_path(std::string sql, const std::string& path) {
  SqlFragment out{std::move(sql), {}};
  for (char c : out.sql) {
    if (c == '?') out.params.push_back(SqlParam::text(path));
  }
  return out;
}

const std::vector<Op>& text_ops() {
  static const std::vector<Op> v = {Op::Contains, Op::DoesNotContain, Op::StartsWith, Op::EndsWith, Op::Is,
                                    Op::IsNot,    Op::IsEmpty,        Op::IsNotEmpty, Op::IsAnyOf,  Op::IsNoneOf};
  return v;
}

std::vector<Op> single_select_ops() {
  return {Op::Is, Op::IsNot, Op::IsAnyOf, Op::IsNoneOf, Op::IsEmpty, Op::IsNotEmpty};
}

std::vector<Op> number_ops() {
  return {Op::Eq,      Op::Ne,      Op::Lt,       Op::Lte,     Op::Gt,        Op::Gte,
          Op::Between, Op::IsAnyOf, Op::IsNoneOf, Op::IsEmpty, Op::IsNotEmpty};
}

std::vector<Op> ops_of_kind(FieldTypeKind kind) {
  switch (kind) {
    case FieldTypeKind::Text:
    case FieldTypeKind::Phone:
    case FieldTypeKind::Enrichment:
      return text_ops();
    case FieldTypeKind::Url:
    case FieldTypeKind::Email: {
      std::vector<Op> v = {Op::DomainIs};
      v.insert(v.end(), text_ops().begin(), text_ops().end());
      return v;
    }
    case FieldTypeKind::Number:
      return number_ops();
    case FieldTypeKind::Boolean:
      return {Op::IsTrue, Op::IsFalse};
    case FieldTypeKind::Date:
      return {Op::Is,        Op::IsNot,   Op::Before,  Op::After,     Op::OnOrBefore,
              Op::OnOrAfter, Op::Between, Op::IsEmpty, Op::IsNotEmpty};
    case FieldTypeKind::Json:
      return {Op::Contains, Op::DoesNotContain, Op::IsEmpty,   Op::IsNotEmpty,
              Op::HasAnyOf, Op::HasAllOf,       Op::HasNoneOf, Op::IsExactly};
    case FieldTypeKind::SingleSelect:
      return single_select_ops();
    case FieldTypeKind::MultiSelect:
      return {Op::HasAnyOf, Op::HasAllOf, Op::HasNoneOf, Op::IsExactly, Op::IsEmpty, Op::IsNotEmpty};
    case FieldTypeKind::Formula:
      return {};
  }
  return {};
}

std::vector<model::SelectChoice> gray_choices(std::span<const std::pair<std::string_view, std::string_view>> rows) {
  std::vector<model::SelectChoice> out;
  for (const auto& [id, name] : rows) out.push_back({model::ChoiceColor::Gray, std::string(id), std::string(name)});
  return out;
}

constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kOutcomeChoices = {{
    {"valid", "Valid"},
    {"catch_all", "Catch-all"},
    {"unknown", "Unknown"},
    {"not_found", "Not found"},
    {"invalid", "Invalid"},
    {"error", "Error"},
    {"found", "Found"},
    {"created", "Created"},
    {"updated", "Updated"},
    {"removed", "Removed"},
    {"accepted", "Accepted"},
    {"already_exists", "Already exists"},
    {"rejected", "Rejected"},
}};

constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kErrorChoices = {{
    {"auth_failed", "Unauthenticated"},
    {"forbidden", "Forbidden"},
    {"payment_required", "Payment required"},
    {"invalid_input", "Invalid input"},
    {"rate_limited", "Rate limited"},
    {"provider_unavailable", "Provider down"},
    {"provider_error", "Provider error"},
    {"provider_circuit_open", "Provider unavailable"},
    {"provider_response_lost", "Provider response lost"},
    {"response_too_large", "Answer too large"},
    {"stopped", "Stopped"},
    {"credential_unavailable", "Key unavailable"},
    {"answer_mismatch", "Unusable answer"},
    {"internal", "Internal error"},
}};

// The member of "_korvell_result" that holds the answer: named by the result
// kind the column's method declares, "value" when the catalogue knows no
// declared result for it.
std::string_view enrichment_result_key(const FieldDef& field) {
  const auto capability = connector_kit::step_capability(std::span(&field, 1), field.id);
  return capability ? connector_kit::capability_value_key(*capability) : connector_kit::kGenericValueKey;
}

}  // namespace

bool is_plain_identifier(std::string_view text) {
  if (text.empty() || text.size() > 128) return false;
  for (char c : text) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

ModelResult<std::string> field_json_path(std::string_view field_id) {
  if (field_id.find_first_of("\"\\") != std::string_view::npos) return invalid("field id");
  return "$.\"" + std::string(field_id) + "\"";
}

ModelResult<model::FieldType> formula_value_type(const FieldDef& field, std::span<const FieldDef> fields) {
  const auto* formula = field.type.get_if<model::FieldType::Formula>();
  if (formula == nullptr) return field.type;
  if (formula::json_lookup_parts(formula->definition)) {
    auto lookup = formula::json_lookup_filter_field(field, fields);
    if (!lookup) return std::unexpected(lookup.error());
    return lookup->value_type;
  }
  return formula::formula_query_field_type(field, fields);
}

ModelResult<SqlFragment> field_value_sql(const FieldDef& field) {
  if (const auto* formula = field.type.get_if<model::FieldType::Formula>()) {
    auto parts = formula::json_lookup_parts(formula->definition);
    if (!parts) return invalid("field");
    const std::string& source = parts->source_field_id;
    if (!is_plain_identifier(source)) return invalid("field");
    if (platform::unicode::char_count(source) > 80) return invalid("field label");
    if (auto ok = model::validate_label_text("field label", source); !ok) return std::unexpected(ok.error());
    FieldDef source_def{source, source, source, model::FieldType(model::FieldType::Json{})};
    return json_path_value_sql(source_def, parts->path, parts->result_type == model::FormulaResultType::Number);
  }
  auto path = field_json_path(field.id);
  if (!path) return std::unexpected(path.error());
  const std::string base(kBase);
  switch (field.type.kind()) {
    case FieldTypeKind::Text:
    case FieldTypeKind::Url:
    case FieldTypeKind::Email:
    case FieldTypeKind::Phone:
    case FieldTypeKind::SingleSelect:
      return with_path(guarded("= 'text'", "NULLIF(" + base + ", '')"), *path);
    case FieldTypeKind::Number:
      return with_path(guarded("IN ('integer', 'real')", "CAST(" + base + " AS REAL)"), *path);
    case FieldTypeKind::Boolean:
      return with_path(guarded("IN ('true', 'false')", base), *path);
    case FieldTypeKind::Date:
      return with_path(guarded("= 'integer'", base), *path);
    case FieldTypeKind::Json:
    case FieldTypeKind::MultiSelect:
      return with_path(guarded("= 'text' AND json_valid(" + base + ")", base), *path);
    case FieldTypeKind::Enrichment:
      return with_path("NULLIF(" + base + ", '')", *path);
    case FieldTypeKind::Formula:
      break;
  }
  return invalid("field");
}

ModelResult<SqlFragment> json_path_value_sql(const FieldDef& field, std::string_view pointer, bool numeric) {
  const auto kind = field.type.kind();
  if (kind != FieldTypeKind::Json && kind != FieldTypeKind::Enrichment) return invalid("json path field type");
  auto sqlite_path = model::pointer_to_json_path(pointer);
  if (!sqlite_path) return std::unexpected(sqlite_path.error());
  FieldDef as_json = field;
  as_json.type = model::FieldType(model::FieldType::Json{});
  auto cell = field_value_sql(as_json);
  if (!cell) return std::unexpected(cell.error());
  const SqlParam s = SqlParam::text(*sqlite_path);
  SqlFragment out;
  if (!numeric) {
    out.sql = "json_extract(" + cell->sql + ", ?)";
    out.params = cell->params;
    out.params.push_back(s);
    return out;
  }
  out.sql = "CASE WHEN json_type(" + cell->sql + ", ?) IN ('integer', 'real') THEN CAST(json_extract(" + cell->sql +
            ", ?) AS REAL) END";
  for (int i = 0; i < 2; ++i) {
    append_params(out.params, cell->params);
    out.params.push_back(s);
  }
  return out;
}

std::vector<FieldFilterPart> field_filter_parts(const FieldDef& field) {
  if (field.type.kind() != FieldTypeKind::Enrichment) return {};
  std::vector<FieldFilterPart> parts;
  parts.push_back({std::string(kOutcomePath), "Outcome", single_select_ops(), gray_choices(kOutcomeChoices)});
  parts.push_back({"/" + std::string(kResultMember) + "/" + std::string(enrichment_result_key(field)), "Value",
                   text_ops(), std::nullopt});
  parts.push_back({std::string(kErrorClassPath), "Error", single_select_ops(), gray_choices(kErrorChoices)});
  return parts;
}

std::vector<Op> operators_for_type(const model::FieldType& type) {
  if (const auto* formula = type.get_if<model::FieldType::Formula>()) {
    auto parts = formula::json_lookup_parts(formula->definition);
    if (!parts) return {};
    const auto result = parts->result_type.value_or(model::FormulaResultType::Text);
    if (result == model::FormulaResultType::Number) return number_ops();
    if (result == model::FormulaResultType::Text) return text_ops();
    return {};
  }
  return ops_of_kind(type.kind());
}

std::vector<Op> operators_for_field(const FieldDef& field, std::span<const FieldDef> fields) {
  const auto waterfalls = detect_waterfalls(fields);
  if (waterfall_of_merged(waterfalls, field.id) != nullptr) return {Op::FoundBy};
  if (!field.type.is<model::FieldType::Formula>()) return operators_for_type(field.type);
  auto value_type = formula_value_type(field, fields);
  if (!value_type) return {};
  return ops_of_kind(value_type->kind());
}

std::vector<model::SelectChoice> found_by_choices(std::string_view field_id, std::span<const FieldDef> fields) {
  const auto waterfalls = detect_waterfalls(fields);
  const Waterfall* w = waterfall_of_merged(waterfalls, field_id);
  std::vector<model::SelectChoice> out;
  if (w == nullptr) return out;
  for (const auto& step : w->step_field_ids) {
    if (const FieldDef* f = model::find_field(fields, step)) {
      out.push_back({model::ChoiceColor::Gray, f->id, f->label});
    }
  }
  return out;
}

ModelResult<SortTarget> resolve_sort_target(const model::SortKey& key, std::span<const FieldDef> fields) {
  if (model::is_record_time_field(key.field_id)) {
    if (key.json_path) return invalid("sort field");
    return SortTarget{SortTarget::SystemColumn{key.field_id == model::kModifiedAtFieldId ? "updated_at_utc_ms"
                                                                                         : "created_at_utc_ms"}};
  }
  const FieldDef* field = model::find_field(fields, key.field_id);
  if (field == nullptr) return invalid("sort field");
  if (!key.json_path) return SortTarget{SortTarget::FieldValue{field}};
  for (auto& part : field_filter_parts(*field)) {
    if (part.path != *key.json_path) continue;
    std::optional<std::vector<std::string>> ids;
    if (part.choices) {
      ids.emplace();
      for (auto& c : *part.choices) ids->push_back(c.id);
    }
    return SortTarget{SortTarget::FieldPart{field, part.path, std::move(ids)}};
  }
  return invalid("sort field");
}

}  // namespace korvell::query
