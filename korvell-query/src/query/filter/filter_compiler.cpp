#include "query/filter/filter_compiler.hpp"

#include <algorithm>
#include <cmath>

#include "model/field_def.hpp"
#include "model/filter_spec.hpp"
#include "model/json_path.hpp"
#include "model/select_choices.hpp"
#include "query/filter/condition_sql.hpp"
#include "query/filter/field_value_sql.hpp"
#include "query/filter/filter_model.hpp"

namespace korvell::query {

using model::FieldDef;
using model::FieldTypeKind;
using model::FilterCondition;
using model::FilterGroup;
using model::FilterOperator;
using model::FilterValue;
using model::ModelError;
using model::ModelResult;
using Op = FilterOperator;
using K = FilterValue::Kind;

namespace {

auto invalid(std::string_view label) { return std::unexpected(ModelError::invalid_value(std::string(label))); }

std::size_t count_conditions(const FilterGroup& g) {
  std::size_t n = g.items.size();
  for (const auto& sub : g.groups) n += count_conditions(sub);
  return n;
}

bool has_empty_subgroup(const FilterGroup& g) {
  for (const auto& sub : g.groups) {
    if (model::filter_is_empty(sub) || has_empty_subgroup(sub)) return true;
  }
  return false;
}

ModelResult<void> check_value(const FilterValue& value) {
  const auto text_ok = [](const std::string& t) { return t.size() <= kMaxFilterTextBytes; };
  switch (value.kind()) {
    case K::Text:
      if (!text_ok(value.get_if<FilterValue::Text>()->value)) return invalid("filter text");
      break;
    case K::Number:
      if (!std::isfinite(value.get_if<FilterValue::Number>()->value)) return invalid("filter number");
      break;
    case K::TextList: {
      const auto& values = value.get_if<FilterValue::TextList>()->values;
      if (values.empty() || values.size() > kMaxFilterListEntries) return invalid("filter text list");
      for (const auto& t : values) {
        if (!text_ok(t)) return invalid("filter text");
      }
      break;
    }
    case K::NumberRange: {
      const auto* r = value.get_if<FilterValue::NumberRange>();
      if (!std::isfinite(r->start) || !std::isfinite(r->end)) return invalid("filter number");
      if (r->start > r->end) return invalid("filter number range");
      break;
    }
    case K::NumberList: {
      const auto& values = value.get_if<FilterValue::NumberList>()->values;
      if (values.empty() || values.size() > kMaxFilterListEntries) return invalid("filter number list");
      for (double v : values) {
        if (!std::isfinite(v)) return invalid("filter number");
      }
      break;
    }
    case K::Date:
      if (!parse_filter_date(value.get_if<FilterValue::Date>()->value)) return invalid("filter date");
      break;
    case K::DateRange: {
      const auto* r = value.get_if<FilterValue::DateRange>();
      auto s = parse_filter_date(r->start);
      auto e = parse_filter_date(r->end);
      if (!s || !e) return invalid("filter date");
      if (model::days_from_civil(e->year, e->month, e->day) < model::days_from_civil(s->year, s->month, s->day)) {
        return invalid("filter date range");
      }
      break;
    }
    case K::RelativeDate:
      if (auto r = resolve_relative_date(value.get_if<FilterValue::RelativeDate>()->value, fixed_check_context()); !r) {
        return std::unexpected(r.error());
      }
      break;
    case K::Boolean:
    case K::None:
      break;
  }
  return {};
}

bool has_unnest_segment(std::string_view pointer) {
  std::size_t start = 0;
  while (start <= pointer.size()) {
    const std::size_t slash = pointer.find('/', start);
    const std::size_t end = slash == std::string_view::npos ? pointer.size() : slash;
    if (start > 0 && pointer.substr(start, end - start) == "-") return true;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return false;
}

ModelResult<void> check_field_and_operator(const FilterCondition& c, std::span<const FieldDef> fields,
                                           std::span<const Waterfall> waterfalls) {
  FieldTypeKind value_type = FieldTypeKind::Text;
  const FieldDef* field = nullptr;
  const bool system = model::is_record_time_field(c.field_id);
  if (system) {
    if (c.json_path) return invalid("filter field");
    value_type = FieldTypeKind::Date;
  } else {
    field = model::find_field(fields, c.field_id);
    if (field == nullptr) return invalid("filter field");
    if (c.op == Op::FoundBy) {
      const Waterfall* w = waterfall_of_merged(waterfalls, field->id);
      if (w == nullptr || c.json_path) return invalid("filter condition");
      const auto* text = c.value.get_if<FilterValue::Text>();
      if (text == nullptr) return invalid("filter value");
      for (const auto& step : w->step_field_ids) {
        if (step == text->value) return {};
      }
      return invalid("filter value");
    }
    if (field->type.is<model::FieldType::Formula>()) {
      if (c.json_path) return invalid("filter field");
      auto type = formula_value_type(*field, fields);
      if (!type) return std::unexpected(type.error());
      value_type = type->kind();
    } else if (c.json_path) {
      const auto kind = field->type.kind();
      if (kind != FieldTypeKind::Json && kind != FieldTypeKind::Enrichment) return invalid("json path field type");
      if (auto ok = model::validate_json_path(*c.json_path); !ok) return std::unexpected(ok.error());
      if (has_unnest_segment(*c.json_path)) return invalid("json path unnest");
      value_type = c.value.kind() == K::Number ? FieldTypeKind::Number : FieldTypeKind::Text;
    } else {
      switch (field->type.kind()) {
        case FieldTypeKind::Text:
        case FieldTypeKind::Url:
        case FieldTypeKind::Email:
        case FieldTypeKind::Phone:
        case FieldTypeKind::SingleSelect:
          value_type = FieldTypeKind::Text;
          break;
        case FieldTypeKind::MultiSelect:
          value_type = FieldTypeKind::Json;
          break;
        default:
          value_type = field->type.kind();
      }
    }
  }
  if (!operator_allowed(c.op, c.value.kind(), value_type)) return invalid("filter condition");
  if (c.op == Op::DomainIs) {
    const auto own = field != nullptr ? field->type.kind() : FieldTypeKind::Date;
    if ((own != FieldTypeKind::Url && own != FieldTypeKind::Email) || c.json_path) return invalid("filter condition");
    if (const auto* text = c.value.get_if<FilterValue::Text>(); text && !normalize_filter_domain(text->value)) {
      return invalid("filter domain");
    }
  }
  if (const auto* relative = c.value.get_if<FilterValue::RelativeDate>()) {
    if (auto r = relative_date_condition(c.op, relative->value, fixed_check_context()); !r) {
      return std::unexpected(r.error());
    }
  }
  if (field != nullptr && field->type.is_select()) {
    const auto allowed = operators_for_type(field->type);
    if (std::find(allowed.begin(), allowed.end(), c.op) == allowed.end()) return invalid("filter condition");
  }
  return {};
}

ModelResult<void> check_conditions(const FilterGroup& g, std::span<const FieldDef> fields,
                                   std::span<const Waterfall> waterfalls) {
  for (const auto& c : g.items) {
    if (auto ok = check_value(c.value); !ok) return ok;
    if (auto ok = check_field_and_operator(c, fields, waterfalls); !ok) return ok;
  }
  for (const auto& sub : g.groups) {
    if (auto ok = check_conditions(sub, fields, waterfalls); !ok) return ok;
  }
  return {};
}

bool any_found_by(const FilterGroup& g) {
  for (const auto& c : g.items) {
    if (c.op == Op::FoundBy) return true;
  }
  for (const auto& sub : g.groups) {
    if (any_found_by(sub)) return true;
  }
  return false;
}

ModelResult<void> rewrite_relative_dates(FilterGroup& g, const RelativeDateContext& context) {
  for (auto& c : g.items) {
    if (const auto* relative = c.value.get_if<FilterValue::RelativeDate>()) {
      auto rewritten = relative_date_condition(c.op, relative->value, context);
      if (!rewritten) return std::unexpected(rewritten.error());
      c.op = rewritten->op;
      c.value = std::move(rewritten->value);
    }
  }
  for (auto& sub : g.groups) {
    if (auto ok = rewrite_relative_dates(sub, context); !ok) return ok;
  }
  return {};
}

void resolve_choice_names(FilterGroup& g, std::span<const FieldDef> fields) {
  for (auto& c : g.items) {
    if (c.json_path) continue;
    const FieldDef* field = model::find_field(fields, c.field_id);
    if (field == nullptr || !field->type.is_select()) continue;
    const auto& choices = field->type.select_config()->choices;
    const auto resolve = [&](std::string& text) {
      if (auto id = model::choice_id_for(choices, text)) text = *id;
    };
    if (auto* text = std::get_if<FilterValue::Text>(&c.value.variant())) resolve(text->value);
    if (auto* list = std::get_if<FilterValue::TextList>(&c.value.variant())) {
      for (auto& t : list->values) resolve(t);
    }
  }
  for (auto& sub : g.groups) resolve_choice_names(sub, fields);
}

ModelResult<SqlFragment> group_sql(const FilterGroup& g, std::span<const FieldDef> fields, std::string_view zone) {
  std::vector<SqlFragment> pieces;
  for (const auto& c : g.items) {
    auto piece = compile_condition_sql(c, fields, zone);
    if (!piece) return std::unexpected(piece.error());
    pieces.push_back({"(" + piece->sql + ")", std::move(piece->params)});
  }
  for (const auto& sub : g.groups) {
    auto piece = group_sql(sub, fields, zone);
    if (!piece) return std::unexpected(piece.error());
    pieces.push_back({"(" + piece->sql + ")", std::move(piece->params)});
  }
  return join_fragments(pieces, g.combinator == model::FilterCombinator::And ? " AND " : " OR ");
}

std::vector<std::string> found_names(const std::vector<std::uint8_t>& codes) {
  std::vector<std::string> out;
  for (auto code : codes) out.emplace_back(outcome_name(code));
  return out;
}

FilterCondition part_condition(const std::string& field_id, std::string path, Op op, FilterValue value) {
  return FilterCondition{field_id, op, std::move(value), std::move(path)};
}

}  // namespace

bool operator_allowed(Op op, K kind, FieldTypeKind type) {
  const bool text_types =
      type == FieldTypeKind::Text || type == FieldTypeKind::Json || type == FieldTypeKind::Enrichment;
  switch (kind) {
    case K::Text:
      if (op == Op::DomainIs) return type == FieldTypeKind::Text;
      return text_types && (op == Op::Is || op == Op::IsNot || op == Op::Contains || op == Op::DoesNotContain ||
                            op == Op::StartsWith || op == Op::EndsWith);
    case K::Number:
      return (type == FieldTypeKind::Number || type == FieldTypeKind::Date) &&
             (op == Op::Eq || op == Op::Ne || op == Op::Lt || op == Op::Lte || op == Op::Gt || op == Op::Gte);
    case K::Boolean:
      return type == FieldTypeKind::Boolean && (op == Op::Is || op == Op::IsNot);
    case K::TextList:
      if (op == Op::IsAnyOf || op == Op::IsNoneOf) return text_types;
      return type == FieldTypeKind::Json &&
             (op == Op::HasAnyOf || op == Op::HasAllOf || op == Op::HasNoneOf || op == Op::IsExactly);
    case K::NumberRange:
      return type == FieldTypeKind::Number && op == Op::Between;
    case K::NumberList:
      return type == FieldTypeKind::Number && (op == Op::IsAnyOf || op == Op::IsNoneOf);
    case K::None:
      if (op == Op::IsEmpty || op == Op::IsNotEmpty) return true;
      return type == FieldTypeKind::Boolean && (op == Op::IsTrue || op == Op::IsFalse);
    case K::Date:
    case K::RelativeDate:
      return type == FieldTypeKind::Date && (op == Op::Is || op == Op::IsNot || op == Op::Before || op == Op::After ||
                                             op == Op::OnOrBefore || op == Op::OnOrAfter);
    case K::DateRange:
      return type == FieldTypeKind::Date && (op == Op::Between || op == Op::IsNot);
  }
  return false;
}

bool filter_needs_record_data(const FilterGroup& filter) {
  if (!filter.items.empty()) return true;
  for (const auto& sub : filter.groups) {
    if (!model::filter_is_empty(sub)) return true;
  }
  return false;
}

ModelResult<void> validate_filter(const FilterGroup& filter, std::span<const FieldDef> fields) {
  if (model::filter_group_depth(filter) > kMaxFilterDepth) return invalid("filter depth");
  if (count_conditions(filter) > kMaxFilterConditions) return invalid("filter conditions");
  if (has_empty_subgroup(filter)) return invalid("filter group");
  const auto waterfalls = detect_waterfalls(fields);
  return check_conditions(filter, fields, waterfalls);
}

ModelResult<FilterGroup> rewrite_found_by(const FilterGroup& group, std::span<const Waterfall> waterfalls) {
  FilterGroup out;
  out.combinator = group.combinator;
  for (const auto& c : group.items) {
    if (c.op != Op::FoundBy) {
      out.items.push_back(c);
      continue;
    }
    const Waterfall* w = waterfall_of_merged(waterfalls, c.field_id);
    const auto* text = c.value.get_if<FilterValue::Text>();
    if (w == nullptr || text == nullptr) return invalid("filter condition");
    std::size_t step = w->step_field_ids.size();
    for (std::size_t i = 0; i < w->step_field_ids.size(); ++i) {
      if (w->step_field_ids[i] == text->value) step = i;
    }
    if (step == w->step_field_ids.size() || step >= w->found_codes.size()) return invalid("filter condition");
    const std::string key(capability_result_key(w->capability));
    const std::string result_path = "/" + std::string(kResultMember) + "/" + key;
    FilterGroup found;
    found.combinator = model::FilterCombinator::And;
    const std::string& field = w->step_field_ids[step];
    found.items.push_back(part_condition(field, std::string(kOutcomePath), Op::IsAnyOf,
                                         FilterValue::TextList{found_names(w->found_codes[step])}));
    found.items.push_back(part_condition(field, result_path, Op::IsNotEmpty, FilterValue::None{}));
    for (std::size_t j = 0; j < step; ++j) {
      FilterGroup missed;
      missed.combinator = model::FilterCombinator::Or;
      const std::string& earlier = w->step_field_ids[j];
      missed.items.push_back(part_condition(earlier, std::string(kOutcomePath), Op::IsNoneOf,
                                            FilterValue::TextList{found_names(w->found_codes[j])}));
      missed.items.push_back(part_condition(earlier, result_path, Op::IsEmpty, FilterValue::None{}));
      found.groups.push_back(std::move(missed));
    }
    out.groups.push_back(std::move(found));
  }
  for (const auto& sub : group.groups) {
    auto rewritten = rewrite_found_by(sub, waterfalls);
    if (!rewritten) return rewritten;
    out.groups.push_back(std::move(*rewritten));
  }
  return out;
}

ModelResult<SqlFragment> compile_filter_where(const FilterGroup& filter, std::span<const FieldDef> fields,
                                              const RelativeDateContext& context) {
  if (model::filter_is_empty(filter)) return SqlFragment{"1 = 1", {}};
  FilterGroup tree = filter;
  if (any_found_by(tree)) {
    auto rewritten = rewrite_found_by(tree, detect_waterfalls(fields));
    if (!rewritten) return std::unexpected(rewritten.error());
    tree = std::move(*rewritten);
  }
  if (auto ok = rewrite_relative_dates(tree, context); !ok) return std::unexpected(ok.error());
  resolve_choice_names(tree, fields);
  return group_sql(tree, fields, context.time_zone);
}

ModelResult<ViewQuerySql> compile_view_query_sql(const FilterGroup& filter, std::span<const FieldDef> fields,
                                                 const RelativeDateContext& context) {
  if (auto ok = validate_filter(filter, fields); !ok) return std::unexpected(ok.error());
  auto where = compile_filter_where(filter, fields, context);
  if (!where) return std::unexpected(where.error());
  return ViewQuerySql{filter_needs_record_data(filter) ? std::string(kRecordDataJoin) : std::string(),
                      std::move(*where)};
}

}  // namespace korvell::query
