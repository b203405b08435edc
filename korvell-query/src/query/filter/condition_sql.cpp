#include "query/filter/condition_sql.hpp"

#include <algorithm>
#include <set>

#include "formula/formula_checks.hpp"
#include "model/field_def.hpp"
#include "platform/unicode/ascii_case.hpp"
#include "platform/unicode/properties.hpp"
#include "platform/unicode/trim.hpp"
#include "platform/unicode/utf8.hpp"
#include "query/filter/field_value_sql.hpp"
#include "query/filter/relative_date.hpp"
#include "query/formula_field_sql.hpp"

namespace korvell::query {

using model::FieldDef;
using model::FieldTypeKind;
using model::FilterOperator;
using model::FilterValue;
using model::ModelError;
using model::ModelResult;
using Op = FilterOperator;

namespace {

auto invalid(std::string_view label) { return std::unexpected(ModelError::invalid_value(std::string(label))); }

constexpr std::string_view kEscape = " ESCAPE '\\'";

// How the condition reads its field.
struct Operand {
  SqlFragment expr;
  FieldTypeKind type = FieldTypeKind::Text;  // Text, Number, Boolean, Date, Json or Enrichment
  bool include_time = false;
  bool text_like = false;
  FieldTypeKind own_type = FieldTypeKind::Text;  // the field's own type, for "domain_is"
};

// Builds a predicate, repeating the field expression's parameters wherever
// its text is written.
class Predicate {
 public:
  explicit Predicate(const SqlFragment& expr) : expr_(expr) {}
  Predicate& e() {
    out_.sql += expr_.sql;
    append_params(out_.params, expr_.params);
    return *this;
  }
  Predicate& t(std::string_view text) {
    out_.sql += text;
    return *this;
  }
  Predicate& p(SqlParam param) {
    out_.params.push_back(std::move(param));
    return *this;
  }
  Predicate& f(const SqlFragment& fragment) {
    out_.sql += fragment.sql;
    append_params(out_.params, fragment.params);
    return *this;
  }
  SqlFragment done() { return std::move(out_); }

 private:
  const SqlFragment& expr_;
  SqlFragment out_;
};

ModelResult<Operand> operand_of(const model::FilterCondition& c, std::span<const FieldDef> fields) {
  if (model::is_record_time_field(c.field_id)) {
    Operand o;
    o.expr.sql = c.field_id == model::kCreatedAtFieldId ? "r.created_at_utc_ms" : "r.updated_at_utc_ms";
    o.type = FieldTypeKind::Date;
    o.include_time = true;
    o.own_type = FieldTypeKind::Date;
    return o;
  }
  const FieldDef* field = model::find_field(fields, c.field_id);
  if (field == nullptr) return invalid("filter field");
  Operand o;
  o.own_type = field->type.kind();
  const auto* formula_type = field->type.get_if<model::FieldType::Formula>();
  if (formula_type != nullptr && !formula::json_lookup_parts(formula_type->definition)) {
    auto expr = field_expression_sql(*field, fields);
    if (!expr) return std::unexpected(expr.error());
    auto type = formula::formula_query_field_type(*field, fields);
    if (!type) return std::unexpected(type.error());
    o.expr = std::move(*expr);
    o.type = type->kind();
    if (const auto* d = type->get_if<model::FieldType::Date>()) o.include_time = d->options.include_time;
    o.text_like = !c.json_path && o.type == FieldTypeKind::Text;
    return o;
  }
  if (c.json_path) {
    const bool numeric = c.value.kind() == FilterValue::Kind::Number;
    auto expr = json_path_value_sql(*field, *c.json_path, numeric);
    if (!expr) return std::unexpected(expr.error());
    o.expr = std::move(*expr);
    o.type = numeric ? FieldTypeKind::Number : FieldTypeKind::Text;
    return o;
  }
  auto expr = field_value_sql(*field);
  if (!expr) return std::unexpected(expr.error());
  o.expr = std::move(*expr);
  if (formula_type != nullptr) {
    auto lookup = formula::json_lookup_filter_field(*field, fields);
    if (!lookup) return std::unexpected(lookup.error());
    o.type = lookup->value_type.kind();
    return o;
  }
  switch (field->type.kind()) {
    case FieldTypeKind::Text:
    case FieldTypeKind::Url:
    case FieldTypeKind::Email:
    case FieldTypeKind::Phone:
      o.type = FieldTypeKind::Text;
      o.text_like = true;
      break;
    case FieldTypeKind::SingleSelect:
      o.type = FieldTypeKind::Text;
      break;
    case FieldTypeKind::MultiSelect:
      o.type = FieldTypeKind::Json;
      break;
    default:
      o.type = field->type.kind();
      if (const auto* d = field->type.get_if<model::FieldType::Date>()) o.include_time = d->options.include_time;
      break;
  }
  return o;
}

bool is_text_type(FieldTypeKind t) {
  return t == FieldTypeKind::Text || t == FieldTypeKind::Json || t == FieldTypeKind::Enrichment;
}

std::string marks(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += i == 0 ? "?" : ", ?";
  return out;
}

ModelResult<SqlFragment> domain_sql(const Operand& o, std::string_view text) {
  auto domain = normalize_filter_domain(text);
  if (!domain) return std::unexpected(domain.error());
  const SqlParam pattern = SqlParam::text(escape_like_pattern(*domain));
  Predicate b(o.expr);
  if (o.own_type == FieldTypeKind::Url) {
    // The host: the scheme removed, ended by the first ":", "?", "#" or "/".
    const auto host = [&](Predicate& q) {
      q.t("replace(replace(replace(CASE WHEN instr(").e().t(", '://') > 0 THEN substr(").e().t(", instr(").e();
      q.t(", '://') + 3) ELSE ").e().t(" END, ':', '/'), '?', '/'), '#', '/') || '/'");
    };
    host(b);
    b.t(" LIKE ? || '/%'").t(kEscape).p(pattern).t(" OR ");
    host(b);
    b.t(" LIKE 'www.' || ? || '/%'").t(kEscape).p(pattern);
    return b.done();
  }
  if (o.own_type == FieldTypeKind::Email) {
    return b.e().t(" LIKE '%@' || ?").t(kEscape).p(pattern).done();
  }
  return invalid("filter condition");
}

SqlFragment json_array_sql(Op op, const SqlFragment& expr, std::vector<std::string> texts) {
  std::sort(texts.begin(), texts.end());
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
  SqlFragment inner{"type = 'text' AND value IN (" + marks(texts.size()) + ")", {}};
  for (auto& t : texts) inner.params.push_back(SqlParam::text(t));

  Predicate c(expr);
  if (op == Op::HasAnyOf || op == Op::HasNoneOf) {
    c.t("EXISTS (SELECT 1 FROM json_each(").e().t(") WHERE ").f(inner).t(")");
  } else {
    c.t("(SELECT COUNT(DISTINCT value) FROM json_each(").e().t(") WHERE ").f(inner);
    c.t(") = " + std::to_string(texts.size()));
    if (op == Op::IsExactly) c.t(" AND NOT EXISTS (SELECT 1 FROM json_each(").e().t(") WHERE NOT (").f(inner).t("))");
  }
  const SqlFragment test = c.done();
  Predicate k(expr);
  k.t("CASE WHEN json_type(").e().t(") = 'array' THEN ").f(test).t(" ELSE 0 END");
  SqlFragment in_case = k.done();
  if (op != Op::HasNoneOf) return in_case;
  Predicate n(expr);
  return n.e().t(" IS NULL OR NOT (").f(in_case).t(")").done();
}

ModelResult<SqlFragment> date_sql(const Operand& o, Op op, const FilterValue& value, std::string_view time_zone) {
  auto range = date_condition_range(op, value, o.include_time ? time_zone : std::string_view("UTC"));
  if (!range) return std::unexpected(range.error());
  Predicate parts(o.expr);
  if (range->start_utc_ms) parts.e().t(" >= ?").p(SqlParam::real(static_cast<double>(*range->start_utc_ms)));
  if (range->end_utc_ms) {
    if (range->start_utc_ms) parts.t(" AND ");
    parts.e().t(" < ?").p(SqlParam::real(static_cast<double>(*range->end_utc_ms)));
  }
  SqlFragment bounds = parts.done();
  if (!range->negated) return bounds;
  Predicate n(o.expr);
  return n.e().t(" IS NULL OR NOT (").f(bounds).t(")").done();
}

}  // namespace

std::string escape_like_pattern(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '%' || c == '_' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

ModelResult<std::string> normalize_filter_domain(std::string_view text) {
  std::string_view d = platform::unicode::trim(text);
  if (d.empty()) return invalid("filter domain");
  if (d.size() >= 4) {
    if (platform::unicode::ascii_iequal(d.substr(0, 4), "www.")) d.remove_prefix(4);
  }
  if (d.empty()) return invalid("filter domain");
  for (platform::unicode::Scalar s : platform::unicode::Utf8Scalars(d)) {
    if (platform::unicode::is_white_space(s.value)) return invalid("filter domain");
    switch (s.value) {
      case U'/':
      case U':':
      case U'?':
      case U'#':
      case U'@':
        return invalid("filter domain");
      default:
        break;
    }
  }
  return std::string(d);
}

ModelResult<SqlFragment> compile_condition_sql(const model::FilterCondition& c, std::span<const FieldDef> fields,
                                               std::string_view time_zone) {
  auto operand = operand_of(c, fields);
  if (!operand) return std::unexpected(operand.error());
  const Operand& o = *operand;
  const FieldTypeKind type = o.type;
  const bool text_or_json = type == FieldTypeKind::Text || type == FieldTypeKind::Json;
  Predicate b(o.expr);
  const auto kind = c.value.kind();
  using K = FilterValue::Kind;

  if (kind == K::None) {
    switch (c.op) {
      case Op::IsEmpty:
        if (text_or_json) return b.e().t(" IS NULL OR ").e().t(" = ''").done();
        return b.e().t(" IS NULL").done();
      case Op::IsNotEmpty:
        if (text_or_json) return b.e().t(" IS NOT NULL AND ").e().t(" != ''").done();
        return b.e().t(" IS NOT NULL").done();
      case Op::IsTrue:
        if (type == FieldTypeKind::Boolean) return b.e().t(" = ?").p(SqlParam::boolean(true)).done();
        break;
      case Op::IsFalse:
        if (type == FieldTypeKind::Boolean) {
          return b.e().t(" IS NULL OR ").e().t(" != ?").p(SqlParam::boolean(true)).done();
        }
        break;
      default:
        break;
    }
    return invalid("filter condition");
  }

  if (const auto* text = c.value.get_if<FilterValue::Text>()) {
    if (c.op == Op::DomainIs) {
      if (type != FieldTypeKind::Text) return invalid("filter condition");
      return domain_sql(o, text->value);
    }
    if (!is_text_type(type)) return invalid("filter condition");
    const SqlParam pattern = SqlParam::text(escape_like_pattern(text->value));
    const bool like_equality = type == FieldTypeKind::Text && o.text_like;
    switch (c.op) {
      case Op::Contains:
        return b.e().t(" LIKE '%' || ? || '%'").t(kEscape).p(pattern).done();
      case Op::DoesNotContain:
        return b.e().t(" IS NULL OR ").e().t(" NOT LIKE '%' || ? || '%'").t(kEscape).p(pattern).done();
      case Op::StartsWith:
        return b.e().t(" LIKE ? || '%'").t(kEscape).p(pattern).done();
      case Op::EndsWith:
        return b.e().t(" LIKE '%' || ?").t(kEscape).p(pattern).done();
      case Op::Is:
        if (like_equality) return b.e().t(" LIKE ?").t(kEscape).p(pattern).done();
        return b.e().t(" = ?").p(SqlParam::text(text->value)).done();
      case Op::IsNot:
        if (like_equality) return b.e().t(" IS NULL OR ").e().t(" NOT LIKE ?").t(kEscape).p(pattern).done();
        return b.e().t(" IS NULL OR ").e().t(" != ?").p(SqlParam::text(text->value)).done();
      default:
        return invalid("filter condition");
    }
  }

  if (const auto* number = c.value.get_if<FilterValue::Number>()) {
    if (type != FieldTypeKind::Number && type != FieldTypeKind::Date) return invalid("filter condition");
    const SqlParam v = SqlParam::real(number->value);
    switch (c.op) {
      case Op::Eq:
        return b.e().t(" = ?").p(v).done();
      case Op::Lt:
        return b.e().t(" < ?").p(v).done();
      case Op::Lte:
        return b.e().t(" <= ?").p(v).done();
      case Op::Gt:
        return b.e().t(" > ?").p(v).done();
      case Op::Gte:
        return b.e().t(" >= ?").p(v).done();
      case Op::Ne:
        return b.e().t(" IS NULL OR ").e().t(" != ?").p(v).done();
      default:
        return invalid("filter condition");
    }
  }

  if (const auto* boolean = c.value.get_if<FilterValue::Boolean>()) {
    if (type != FieldTypeKind::Boolean) return invalid("filter condition");
    const SqlParam v = SqlParam::boolean(boolean->value);
    if (c.op == Op::Is) return b.e().t(" = ?").p(v).done();
    if (c.op == Op::IsNot) return b.e().t(" IS NULL OR ").e().t(" != ?").p(v).done();
    return invalid("filter condition");
  }

  if (const auto* list = c.value.get_if<FilterValue::TextList>()) {
    const bool in_op = c.op == Op::IsAnyOf || c.op == Op::IsNoneOf;
    if (in_op && is_text_type(type)) {
      if (c.op == Op::IsNoneOf)
        b.e().t(" IS NULL OR ").e().t(" NOT IN (");
      else
        b.e().t(" IN (");
      b.t(marks(list->values.size())).t(")");
      for (const auto& v : list->values) b.p(SqlParam::text(v));
      return b.done();
    }
    const bool array_op =
        c.op == Op::HasAnyOf || c.op == Op::HasAllOf || c.op == Op::HasNoneOf || c.op == Op::IsExactly;
    if (array_op && type == FieldTypeKind::Json) return json_array_sql(c.op, o.expr, list->values);
    return invalid("filter condition");
  }

  if (const auto* list = c.value.get_if<FilterValue::NumberList>()) {
    if (type != FieldTypeKind::Number || (c.op != Op::IsAnyOf && c.op != Op::IsNoneOf)) {
      return invalid("filter condition");
    }
    if (c.op == Op::IsNoneOf)
      b.e().t(" IS NULL OR ").e().t(" NOT IN (");
    else
      b.e().t(" IN (");
    b.t(marks(list->values.size())).t(")");
    for (double v : list->values) b.p(SqlParam::real(v));
    return b.done();
  }

  if (const auto* range = c.value.get_if<FilterValue::NumberRange>()) {
    if (type != FieldTypeKind::Number || c.op != Op::Between) return invalid("filter condition");
    return b.e()
        .t(" >= ?")
        .p(SqlParam::real(range->start))
        .t(" AND ")
        .e()
        .t(" <= ?")
        .p(SqlParam::real(range->end))
        .done();
  }

  if (kind == K::Date || kind == K::DateRange) {
    if (type != FieldTypeKind::Date) return invalid("filter condition");
    return date_sql(o, c.op, c.value, time_zone);
  }
  return invalid("filter condition");
}

}  // namespace korvell::query
