#include "formula/formula_checks.hpp"

#include <fmt/format.h>

#include "formula/catalogue.hpp"
#include "formula/char_class.hpp"
#include "formula/error_hints.hpp"
#include "formula/parser.hpp"
#include "model/field_type.hpp"
#include "model/json_path.hpp"
#include "platform/unicode/ascii_case.hpp"

namespace korvell::formula {
namespace {

using model::FormulaResultType;
using Kind = ExprKind;
using KindResult = model::ModelResult<ExprKind>;

constexpr std::size_t kMaxCurrencyBytes = 8;
constexpr std::uint8_t kMaxDecimals = 8;

model::ModelError invalid(std::string_view label) { return model::ModelError::invalid_value(std::string(label)); }
std::unexpected<model::ModelError> fail(std::string_view label) { return std::unexpected(invalid(label)); }

bool is_date_kind(Kind k) { return k == Kind::Date || k == Kind::DateTime; }

// The IF-branch rule; none on a mismatch.
std::optional<Kind> unify_pair(Kind a, Kind b) {
  if (a == b) return a;
  if (a == Kind::Blank) return b;
  if (b == Kind::Blank) return a;
  if (is_date_kind(a) && is_date_kind(b)) return Kind::DateTime;
  return std::nullopt;
}

std::optional<FormulaResultType> kind_result_type(Kind k) {
  switch (k) {
    case Kind::Number:
      return FormulaResultType::Number;
    case Kind::Boolean:
      return FormulaResultType::Boolean;
    case Kind::Text:
      return FormulaResultType::Text;
    case Kind::Date:
    case Kind::DateTime:
      return FormulaResultType::Date;
    case Kind::Blank:
      return std::nullopt;
  }
  return std::nullopt;
}

std::optional<FormulaOutputType> kind_output_type(Kind k) {
  switch (k) {
    case Kind::Number:
      return FormulaOutputType::Number;
    case Kind::Boolean:
      return FormulaOutputType::Boolean;
    case Kind::Text:
      return FormulaOutputType::Text;
    case Kind::Date:
      return FormulaOutputType::Date;
    case Kind::DateTime:
      return FormulaOutputType::DateTime;
    case Kind::Blank:
      return std::nullopt;
  }
  return std::nullopt;
}

using platform::unicode::ascii_lower;

model::ModelResult<void> check_number_format(const model::NumberFormat& format) {
  if (format.currency) {
    const std::string& currency = *format.currency;
    if (currency.empty() || currency.size() > kMaxCurrencyBytes) return fail("number format");
    for (const char32_t c : decode_utf8(currency).chars) {
      if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= '0' && c <= '9')) return fail("number format");
    }
  }
  if (format.decimals && *format.decimals > kMaxDecimals) return fail("number format");
  return {};
}

Kind binary_kind_or_none(BinOp op, Kind l, Kind r, bool& ok) {
  ok = true;
  switch (op) {
    case BinOp::Add:
    case BinOp::Sub:
    case BinOp::Mul:
    case BinOp::Div:
      if (l == Kind::Number && r == Kind::Number) return Kind::Number;
      break;
    case BinOp::Gt:
    case BinOp::Lt:
    case BinOp::Gte:
    case BinOp::Lte:
      if (l == Kind::Number && r == Kind::Number) return Kind::Boolean;
      if (is_date_kind(l) && is_date_kind(r)) return Kind::Boolean;
      break;
    case BinOp::Eq:
    case BinOp::Neq:
      if (l == r && (l == Kind::Number || l == Kind::Boolean || l == Kind::Text)) return Kind::Boolean;
      if (is_date_kind(l) && is_date_kind(r)) return Kind::Boolean;
      break;
    case BinOp::Concat:
      if ((l == Kind::Text && r == Kind::Text) || (l == Kind::Number && r == Kind::Number)) return Kind::Text;
      break;
  }
  ok = false;
  return Kind::Blank;
}

KindResult field_ref_kind(const std::string& id, std::span<const model::FieldDef> fields, std::uint32_t depth,
                          InferMode mode) {
  const model::FieldDef* field = model::find_field(fields, id);
  if (field == nullptr) return fail("field");
  using T = model::FieldTypeKind;
  switch (field->type.kind()) {
    case T::Text:
    case T::Url:
    case T::Email:
    case T::Phone:
      return Kind::Text;
    case T::Number:
      return Kind::Number;
    case T::Boolean:
      return Kind::Boolean;
    case T::Date:
      return field->type.get_if<model::FieldType::Date>()->options.include_time ? Kind::DateTime : Kind::Date;
    case T::Json:
    case T::Enrichment:
    case T::SingleSelect:
    case T::MultiSelect:
      return fail("formula ref");
    case T::Formula: {
      const auto& definition = field->type.get_if<model::FieldType::Formula>()->definition;
      if (auto parts = json_lookup_parts(definition)) {
        auto filter = json_lookup_filter_field(*field, fields);
        if (!filter) return std::unexpected(filter.error());
        return parts->result_type == FormulaResultType::Number ? Kind::Number : Kind::Text;
      }
      return formula_field_kind(definition, fields, depth + 1, mode);
    }
  }
  return fail("formula ref");
}

KindResult call_kind_grid(const FormulaExpr& expr, std::span<const model::FieldDef> fields, std::uint32_t depth) {
  const FormulaFunctionSpec* row = find_formula_function(expr.name);
  if (row == nullptr) return fail("formula function");
  const auto& args = expr.children;
  if (row->name == "NOW") return Kind::DateTime;
  if (row->name == "SWITCH") {
    if (args.size() < 2) return Kind::Blank;
    std::vector<FormulaExpr> results;
    const std::size_t rest = args.size() - 1;
    for (std::size_t i = 1; i + 1 < args.size(); i += 2) results.push_back(args[i + 1]);
    if (rest % 2 == 1) results.push_back(args.back());
    return unify_kinds(results, fields, depth);
  }
  if (row->name == "DATEADD") {
    if (args.empty()) return Kind::DateTime;
    auto date = infer_expr_kind(args[0], fields, depth + 1, InferMode::Grid);
    if (!date) return date;
    if (args.size() >= 3 && args[2].is_text_literal() && *date != Kind::DateTime) {
      std::string unit = ascii_lower(args[2].literal.as_text());
      while (!unit.empty() && unit.back() == 's') unit.pop_back();
      if (unit != "minute" && unit != "hour") return Kind::Date;
    }
    return Kind::DateTime;
  }
  if (row->name == "EMPTY_IF") {
    if (args.empty()) return Kind::Blank;
    return unify_kinds(std::span<const FormulaExpr>(args.data(), 1), fields, depth);
  }
  switch (row->result_kind) {
    case FormulaResultKind::Boolean:
      return Kind::Boolean;
    case FormulaResultKind::Number:
      return Kind::Number;
    case FormulaResultKind::Text:
      return Kind::Text;
    case FormulaResultKind::Date:
      return Kind::Date;
    case FormulaResultKind::SameAsArguments:
      return unify_kinds(args, fields, depth);
    case FormulaResultKind::OutputType:
      return Kind::Text;
    case FormulaResultKind::Any:
      return fail("formula function");
  }
  return fail("formula function");
}

KindResult call_kind_query(const FormulaExpr& expr, std::span<const model::FieldDef> fields, std::uint32_t depth) {
  const FormulaFunctionSpec* row = find_formula_function(expr.name);
  if (row == nullptr || row->implementation == FormulaFunctionImpl::Special ||
      row->implementation == FormulaFunctionImpl::DesktopOnly) {
    return fail("formula function");
  }
  const auto& args = expr.children;
  std::vector<Kind> kinds;
  for (const auto& arg : args) {
    auto kind = infer_expr_kind(arg, fields, depth + 1, InferMode::Query);
    if (!kind) return kind;
    kinds.push_back(*kind);
  }
  if (row->name == "PERIOD" || row->name == "DATETRUNC") {
    static const std::set<std::string> kUnits{"day", "week", "month", "quarter", "year"};
    if (args.size() < 2 || !args[1].is_text_literal() || !kUnits.contains(ascii_lower(args[1].literal.as_text())) ||
        kinds[0] != Kind::Date) {
      return fail("formula period");
    }
  }
  const auto required = [&]() -> std::optional<Kind> {
    switch (row->arg_kind) {
      case FormulaKind::Boolean:
        return Kind::Boolean;
      case FormulaKind::Number:
        return Kind::Number;
      case FormulaKind::Text:
        return Kind::Text;
      case FormulaKind::Date:
        return Kind::Date;
      case FormulaKind::Any:
        return std::nullopt;
    }
    return std::nullopt;
  }();
  if (required) {
    for (const Kind k : kinds) {
      if (k != *required) return fail("formula argument types");
    }
  }
  switch (row->result_kind) {
    case FormulaResultKind::Boolean:
      return Kind::Boolean;
    case FormulaResultKind::Number:
      return Kind::Number;
    case FormulaResultKind::Text:
      return Kind::Text;
    case FormulaResultKind::Date:
      return Kind::Date;
    case FormulaResultKind::SameAsArguments: {
      if (kinds.empty() || kinds[0] == Kind::Text) return fail("formula argument types");
      Kind folded = kinds[0];
      for (std::size_t i = 1; i < kinds.size(); ++i) {
        auto next = unify_pair(folded, kinds[i]);
        if (!next) return fail("formula argument types");
        folded = *next;
      }
      return folded;
    }
    case FormulaResultKind::Any:
    case FormulaResultKind::OutputType:
      return fail("formula function");
  }
  return fail("formula function");
}

}  // namespace

std::string_view formula_output_type_name(FormulaOutputType type) {
  switch (type) {
    case FormulaOutputType::Number:
      return "number";
    case FormulaOutputType::Currency:
      return "currency";
    case FormulaOutputType::Percent:
      return "percent";
    case FormulaOutputType::Date:
      return "date";
    case FormulaOutputType::DateTime:
      return "datetime";
    case FormulaOutputType::Text:
      return "text";
    case FormulaOutputType::Boolean:
      return "boolean";
  }
  return "unknown";
}

std::optional<FormulaOutputType> formula_output_type_from_name(std::string_view name) {
  for (const auto t :
       {FormulaOutputType::Number, FormulaOutputType::Currency, FormulaOutputType::Percent, FormulaOutputType::Date,
        FormulaOutputType::DateTime, FormulaOutputType::Text, FormulaOutputType::Boolean}) {
    if (formula_output_type_name(t) == name) return t;
  }
  return std::nullopt;
}

FormulaResultType output_result_type(FormulaOutputType type) {
  switch (type) {
    case FormulaOutputType::Number:
    case FormulaOutputType::Currency:
    case FormulaOutputType::Percent:
      return FormulaResultType::Number;
    case FormulaOutputType::Date:
    case FormulaOutputType::DateTime:
      return FormulaResultType::Date;
    case FormulaOutputType::Text:
      return FormulaResultType::Text;
    case FormulaOutputType::Boolean:
      return FormulaResultType::Boolean;
  }
  return FormulaResultType::Text;
}

model::ModelResult<void> validate_formula_definition(const model::FormulaDefinition& definition) {
  if (definition.language_version != model::kDefaultFormulaLanguageVersion) return fail("formula language_version");
  if (definition.format) {
    if (const auto* date = std::get_if<model::DateOptions>(&*definition.format)) {
      if (auto ok = model::validate_time_zone(date->time_zone); !ok) return ok;
    } else if (auto ok = check_number_format(std::get<model::NumberFormat>(*definition.format)); !ok) {
      return ok;
    }
  }
  auto expr = parse_formula(definition.expression);
  if (!expr) return std::unexpected(model::ModelError::invalid_formula(formula_error_message(expr.error())));
  const std::set<std::string> referenced = formula_field_refs(*expr);
  const std::set<std::string> listed(definition.referenced_field_ids.begin(), definition.referenced_field_ids.end());
  if (referenced != listed) return fail("formula references");
  return {};
}

KindResult infer_formula_kind(std::string_view expression, std::span<const model::FieldDef> fields, std::uint32_t depth,
                              InferMode mode) {
  if (depth > kMaxInferDepth) return fail("formula depth");
  auto expr = parse_formula(expression);
  if (!expr) return fail("formula expression");
  return infer_expr_kind(*expr, fields, depth, mode);
}

KindResult infer_expr_kind(const FormulaExpr& expr, std::span<const model::FieldDef> fields, std::uint32_t depth,
                           InferMode mode) {
  switch (expr.kind) {
    case ExprNodeKind::FieldRef:
      return field_ref_kind(expr.name, fields, depth, mode);
    case ExprNodeKind::Literal:
      if (expr.literal.is_text()) return Kind::Text;
      if (expr.literal.is_number()) return Kind::Number;
      if (expr.literal.is_boolean()) return Kind::Boolean;
      return fail("formula literal");
    case ExprNodeKind::Binary: {
      const auto& left = expr.children[0];
      const auto& right = expr.children[1];
      if (mode == InferMode::Query && expr.op != BinOp::Concat &&
          (left.is_empty_text_literal() || right.is_empty_text_literal())) {
        return fail("formula literal");
      }
      auto l = infer_expr_kind(left, fields, depth + 1, mode);
      if (!l) return l;
      auto r = infer_expr_kind(right, fields, depth + 1, mode);
      if (!r) return r;
      bool ok = false;
      const Kind k = binary_kind_or_none(expr.op, *l, *r, ok);
      if (!ok) return fail("formula operand types");
      return k;
    }
    case ExprNodeKind::If: {
      if (mode == InferMode::Query) {
        auto cond = infer_expr_kind(expr.children[0], fields, depth + 1, mode);
        if (!cond) return cond;
        if (*cond != Kind::Boolean) return fail("formula condition");
      }
      auto then_kind = infer_expr_kind(expr.children[1], fields, depth + 1, mode);
      if (!then_kind) return then_kind;
      auto else_kind = infer_expr_kind(expr.children[2], fields, depth + 1, mode);
      if (!else_kind) return else_kind;
      auto unified = unify_pair(*then_kind, *else_kind);
      if (!unified) return fail("formula branches");
      return *unified;
    }
    case ExprNodeKind::Call:
      return mode == InferMode::Grid ? call_kind_grid(expr, fields, depth) : call_kind_query(expr, fields, depth);
  }
  return fail("formula expression");
}

KindResult formula_field_kind(const model::FormulaDefinition& definition, std::span<const model::FieldDef> fields,
                              std::uint32_t depth, InferMode mode) {
  auto kind = infer_formula_kind(definition.expression, fields, depth, mode);
  if (!kind) return kind;
  if (definition.result_type) {
    if (*kind == Kind::Blank) return fail("formula blank");
    if (kind_result_type(*kind) != definition.result_type) return fail("formula result type");
  }
  return kind;
}

KindResult unify_kinds(std::span<const FormulaExpr> exprs, std::span<const model::FieldDef> fields,
                       std::uint32_t depth) {
  Kind running = Kind::Blank;
  for (const auto& expr : exprs) {
    auto kind = infer_expr_kind(expr, fields, depth + 1, InferMode::Grid);
    if (!kind) return kind;
    auto next = unify_pair(running, *kind);
    if (!next) return fail("formula argument types");
    running = *next;
  }
  return running;
}

namespace {

std::string_view currency_text(std::string_view code) {
  struct Entry {
    std::string_view code;
    std::string_view text;
  };
  static constexpr Entry kCurrencies[] = {
      {"USD", "$"},  {"EUR", "€"},   {"GBP", "£"},  {"JPY", "¥"},    {"CAD", "CA$"},
      {"AUD", "A$"}, {"MXN", "MX$"}, {"BRL", "R$"}, {"CHF", "CHF "}, {"INR", "₹"},
  };
  for (const auto& entry : kCurrencies) {
    if (entry.code == code) return entry.text;
  }
  return "$";
}

std::optional<FormulaOutputType> current_output_type(const model::FormulaDefinition& definition) {
  if (!definition.result_type) return std::nullopt;
  switch (*definition.result_type) {
    case FormulaResultType::Number:
      if (definition.format) {
        if (const auto* number = std::get_if<model::NumberFormat>(&*definition.format)) {
          if (number->percent) return FormulaOutputType::Percent;
          if (number->currency) return FormulaOutputType::Currency;
        }
      }
      return FormulaOutputType::Number;
    case FormulaResultType::Boolean:
      return FormulaOutputType::Boolean;
    case FormulaResultType::Text:
      return FormulaOutputType::Text;
    case FormulaResultType::Date:
      if (definition.format) {
        if (const auto* date = std::get_if<model::DateOptions>(&*definition.format); date && date->include_time) {
          return FormulaOutputType::DateTime;
        }
      }
      return FormulaOutputType::Date;
  }
  return std::nullopt;
}

}  // namespace

model::ModelResult<model::FormulaDefinition> check_formula_value_type(const model::FormulaDefinition& definition,
                                                                      std::optional<FormulaOutputType> requested,
                                                                      std::optional<FormulaOutputType> present,
                                                                      std::span<const model::FieldDef> fields,
                                                                      std::string_view currency_code) {
  auto query = infer_formula_kind(definition.expression, fields, 0, InferMode::Query);
  const std::optional<FormulaResultType> query_type = query ? kind_result_type(*query) : std::nullopt;
  auto grid = infer_formula_kind(definition.expression, fields, 0, InferMode::Grid);
  std::optional<FormulaOutputType> derived = grid ? kind_output_type(*grid) : std::nullopt;
  if (!query_type && definition.result_type) derived = std::nullopt;
  if (present && query_type && output_result_type(*present) != *query_type) present = std::nullopt;

  const std::optional<FormulaOutputType> target = requested ? requested : present ? present : derived;
  if (!target) return definition;

  model::FormulaDefinition out = definition;
  if (current_output_type(definition) != target) {
    out = model::FormulaDefinition{};
    out.expression = definition.expression;
    out.referenced_field_ids = definition.referenced_field_ids;
    out.language_version = definition.language_version;
    out.result_type = output_result_type(*target);
    switch (*target) {
      case FormulaOutputType::Currency: {
        model::NumberFormat number;
        number.currency = std::string(currency_text(currency_code));
        number.decimals = 0;
        number.thousands = true;
        out.format = number;
        break;
      }
      case FormulaOutputType::Percent: {
        model::NumberFormat number;
        number.percent = true;
        out.format = number;
        break;
      }
      case FormulaOutputType::DateTime: {
        model::DateOptions date;
        date.include_time = true;
        out.format = date;
        break;
      }
      default:
        break;
    }
  }

  if (json_lookup_parts(out)) return out;
  auto check = infer_formula_kind(out.expression, fields, 0, InferMode::Query);
  if (check && *check != Kind::Blank && kind_result_type(*check) != out.result_type) {
    return std::unexpected(model::ModelError(model::ModelError::InvalidArgument{
        std::string("output_type"),
        fmt::format("the formula's values are {}, not {}",
                    derived ? formula_output_type_name(*derived) : std::string_view("unknown"),
                    formula_output_type_name(*target))}));
  }
  return out;
}

KindResult formula_result_kind(const model::FieldDef& field, std::span<const model::FieldDef> fields) {
  const auto* formula = field.type.get_if<model::FieldType::Formula>();
  if (formula == nullptr) return fail("formula field");
  if (auto parts = json_lookup_parts(formula->definition)) {
    auto filter = json_lookup_filter_field(field, fields);
    if (!filter) return std::unexpected(filter.error());
    return parts->result_type == FormulaResultType::Number ? Kind::Number : Kind::Text;
  }
  return formula_field_kind(formula->definition, fields, 0, InferMode::Query);
}

model::ModelResult<model::FieldType> formula_query_field_type(const model::FieldDef& field,
                                                              std::span<const model::FieldDef> fields) {
  auto kind = formula_result_kind(field, fields);
  if (!kind) return std::unexpected(kind.error());
  switch (*kind) {
    case Kind::Number:
      return model::FieldType(model::FieldType::Number{});
    case Kind::Boolean:
      return model::FieldType(model::FieldType::Boolean{});
    case Kind::Text:
      return model::FieldType(model::FieldType::Text{});
    case Kind::Date:
      return model::FieldType(model::FieldType::Date{});
    case Kind::DateTime: {
      model::FieldType::Date date;
      date.options.include_time = true;
      return model::FieldType(date);
    }
    case Kind::Blank:
      break;
  }
  return fail("formula blank");
}

model::ModelResult<FormulaResultType> formula_query_result_type(const model::FieldDef& field,
                                                                std::span<const model::FieldDef> fields) {
  auto kind = formula_result_kind(field, fields);
  if (!kind) return std::unexpected(kind.error());
  if (auto type = kind_result_type(*kind)) return *type;
  return fail("formula blank");
}

bool field_sorts_numerically(std::span<const model::FieldDef> fields, std::string_view field_id) {
  const model::FieldDef* field = model::find_field(fields, field_id);
  if (field == nullptr) return false;
  switch (field->type.kind()) {
    case model::FieldTypeKind::Number:
    case model::FieldTypeKind::Date:
      return true;
    case model::FieldTypeKind::Formula: {
      auto kind = formula_result_kind(*field, fields);
      return kind && *kind == Kind::Number;
    }
    default:
      return false;
  }
}

std::optional<JsonLookupParts> json_lookup_parts(const model::FormulaDefinition& definition) {
  auto expr = parse_formula(definition.expression);
  if (!expr) return std::nullopt;
  if (expr->kind != ExprNodeKind::Call || expr->name != "JSON_LOOKUP" || expr->children.size() != 2 ||
      expr->children[0].kind != ExprNodeKind::FieldRef || !expr->children[1].is_text_literal()) {
    return std::nullopt;
  }
  return JsonLookupParts{expr->children[0].name, expr->children[1].literal.as_text(), definition.result_type};
}

model::ModelResult<JsonLookupFilterField> json_lookup_filter_field(const model::FieldDef& field,
                                                                   std::span<const model::FieldDef> fields) {
  const auto* formula = field.type.get_if<model::FieldType::Formula>();
  if (formula == nullptr) return fail("filter field");
  auto parts = json_lookup_parts(formula->definition);
  if (!parts) return fail("filter field");
  const FormulaResultType result = parts->result_type.value_or(FormulaResultType::Text);
  if (result != FormulaResultType::Number && result != FormulaResultType::Text) return fail("filter field");
  const model::FieldDef* source = model::find_field(fields, parts->source_field_id);
  if (source == nullptr ||
      (source->type.kind() != model::FieldTypeKind::Json && source->type.kind() != model::FieldTypeKind::Enrichment)) {
    return fail("filter field");
  }
  if (auto valid = model::validate_json_path(parts->path); !valid) return std::unexpected(valid.error());
  JsonLookupFilterField out;
  out.path = parts->path;
  out.source = source;
  out.value_type = result == FormulaResultType::Number ? model::FieldType(model::FieldType::Number{})
                                                       : model::FieldType(model::FieldType::Text{});
  return out;
}

std::set<std::string> formula_text_field_refs(std::string_view expression) {
  auto expr = parse_formula(expression);
  if (!expr) return {};
  return formula_field_refs(*expr);
}

}  // namespace korvell::formula
