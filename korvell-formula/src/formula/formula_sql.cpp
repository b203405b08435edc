#include "formula/formula_sql.hpp"

#include <cmath>

#include <fmt/format.h>

#include "formula/catalogue.hpp"
#include "formula/sql_rule_functions.hpp"
#include "model/json_path.hpp"

namespace korvell::formula {
namespace {

constexpr std::string_view kNumericNull = "CAST(NULL AS DOUBLE PRECISION)";
constexpr std::string_view kTextNull = "CAST(NULL AS TEXT)";

model::ModelError invalid(std::string_view label) { return model::ModelError::invalid_value(std::string(label)); }

std::string_view sql_operator(BinOp op) {
  switch (op) {
    case BinOp::Add:
      return "+";
    case BinOp::Sub:
      return "-";
    case BinOp::Mul:
      return "*";
    case BinOp::Div:
      return "/";
    case BinOp::Gt:
      return ">";
    case BinOp::Lt:
      return "<";
    case BinOp::Gte:
      return ">=";
    case BinOp::Lte:
      return "<=";
    case BinOp::Eq:
      return "=";
    case BinOp::Neq:
      return "<>";
    case BinOp::Concat:
      return "||";
  }
  return "";
}

TypedSql blank_sql(bool numeric) { return {std::string(numeric ? kNumericNull : kTextNull), SqlValueKind::Blank}; }

model::ModelResult<TypedSql> bound(const FormulaValue& literal, const FormulaSqlContext& context, SqlValueKind kind) {
  auto placeholder = context.bind_literal(literal);
  if (!placeholder) return std::unexpected(placeholder.error());
  return TypedSql{std::move(*placeholder), kind};
}

model::ModelResult<TypedSql> compile_literal(const FormulaValue& value, const FormulaSqlContext& context,
                                             bool numeric) {
  if (value.is_text()) {
    if (value.as_text().empty()) return blank_sql(numeric);
    return bound(value, context, SqlValueKind::Text);
  }
  if (value.is_number()) {
    if (!std::isfinite(value.as_number())) return std::unexpected(invalid("formula literal"));
    return bound(value, context, SqlValueKind::Number);
  }
  if (value.is_boolean()) return bound(value, context, SqlValueKind::Boolean);
  return std::unexpected(invalid("formula literal"));
}

SqlValueKind binary_kind(BinOp op) {
  switch (op) {
    case BinOp::Add:
    case BinOp::Sub:
    case BinOp::Mul:
    case BinOp::Div:
      return SqlValueKind::Number;
    case BinOp::Concat:
      return SqlValueKind::Text;
    default:
      return SqlValueKind::Boolean;
  }
}

std::string combine_binary(BinOp op, bool text_literal, const TypedSql& l, const TypedSql& r) {
  if (op == BinOp::Eq && text_literal) return fmt::format("COALESCE(({} = {}), FALSE)", l.sql, r.sql);
  if (op == BinOp::Neq && text_literal) return fmt::format("COALESCE(({} <> {}), TRUE)", l.sql, r.sql);
  if (op == BinOp::Div) return fmt::format("({} / NULLIF({}, 0))", l.sql, r.sql);
  // Both sides join by the formula text form: a plain CAST writes 2.0 as
  // "2.0", 1e15 as "1.0e+15", true as "1" and a date as its milliseconds.
  if (op == BinOp::Concat) return fmt::format("({} || {})", text_form_sql(l), text_form_sql(r));
  return fmt::format("({} {} {})", l.sql, sql_operator(op), r.sql);
}

model::ModelResult<TypedSql> compile_binary(const FormulaExpr& expr, const FormulaSqlContext& context,
                                            std::uint32_t depth) {
  const FormulaExpr& left = expr.children[0];
  const FormulaExpr& right = expr.children[1];
  const BinOp op = expr.op;
  const bool text_literal = left.is_text_literal() || right.is_text_literal();
  if (text_literal) {
    if (op != BinOp::Eq && op != BinOp::Neq && op != BinOp::Concat) return std::unexpected(invalid("formula literal"));
    if (op != BinOp::Concat && (left.is_empty_text_literal() || right.is_empty_text_literal())) {
      return std::unexpected(invalid("formula literal"));
    }
  }
  bool operand_numeric = true;
  if (op == BinOp::Eq || op == BinOp::Neq) {
    operand_numeric =
        expr_is_numeric(left, context.is_numeric_field) || expr_is_numeric(right, context.is_numeric_field);
  } else if (op == BinOp::Concat) {
    operand_numeric = false;
  }
  auto l = compile_formula_sql(left, context, depth + 1, operand_numeric);
  if (!l) return l;
  auto r = compile_formula_sql(right, context, depth + 1, operand_numeric);
  if (!r) return r;
  return TypedSql{combine_binary(op, text_literal, *l, *r), binary_kind(op)};
}

SqlValueKind call_kind(const FormulaFunctionSpec& row, std::span<const TypedSql> args) {
  switch (row.result_kind) {
    case FormulaResultKind::Boolean:
      return SqlValueKind::Boolean;
    case FormulaResultKind::Number:
      return SqlValueKind::Number;
    case FormulaResultKind::Text:
      return SqlValueKind::Text;
    case FormulaResultKind::Date:
      return SqlValueKind::Date;
    case FormulaResultKind::SameAsArguments: {
      SqlValueKind kind = SqlValueKind::Blank;
      for (const auto& arg : args) kind = merged_kind(kind, arg.kind);
      return kind;
    }
    case FormulaResultKind::Any:
    case FormulaResultKind::OutputType:
      break;
  }
  return SqlValueKind::Mixed;
}

model::ModelResult<TypedSql> compile_call(const FormulaExpr& expr, const FormulaSqlContext& context,
                                          std::uint32_t depth, bool numeric) {
  if (expr.name == "JSON_LOOKUP") {
    if (expr.children.size() != 2 || expr.children[0].kind != ExprNodeKind::FieldRef ||
        !expr.children[1].is_text_literal()) {
      return std::unexpected(invalid("formula function"));
    }
    const std::string& path = expr.children[1].literal.as_text();
    if (auto valid = model::validate_json_path(path); !valid) return std::unexpected(valid.error());
    if (numeric) return context.resolve_field(expr.children[0].name, path, true);
    auto value = context.resolve_field(expr.children[0].name, path, false);
    if (!value) return value;
    return TypedSql{fmt::format("NULLIF({}, '')", value->sql), value->kind};
  }
  const FormulaFunctionSpec* row = find_formula_function(expr.name);
  if (row == nullptr || !row->accepts_arg_count(expr.children.size()) ||
      (row->implementation != FormulaFunctionImpl::WithSql &&
       row->implementation != FormulaFunctionImpl::WithDateSql)) {
    return std::unexpected(invalid("formula function"));
  }
  bool args_numeric = false;
  if (row->arg_kind == FormulaKind::Number) {
    args_numeric = true;
  } else if (row->result_kind == FormulaResultKind::SameAsArguments) {
    args_numeric = numeric;
    for (const auto& arg : expr.children) args_numeric = args_numeric || expr_is_numeric(arg, context.is_numeric_field);
  }
  auto args = compile_call_args_sql(expr.children, args_numeric, context, depth);
  if (!args) return std::unexpected(args.error());
  const FormulaSqlFn sql = row->sql_compiler();
  if (sql == nullptr) return std::unexpected(invalid("formula function"));
  auto text = sql(*args);
  if (!text) return std::unexpected(invalid("formula function"));
  return TypedSql{std::move(*text), call_kind(*row, *args)};
}

}  // namespace

model::ModelResult<TypedSql> compile_formula_sql(const FormulaExpr& expr, const FormulaSqlContext& context,
                                                 std::uint32_t depth, bool numeric) {
  if (depth > kMaxSqlDepth) return std::unexpected(invalid("formula depth"));
  switch (expr.kind) {
    case ExprNodeKind::FieldRef:
      return context.resolve_field(expr.name, std::nullopt, numeric);
    case ExprNodeKind::Literal:
      return compile_literal(expr.literal, context, numeric);
    case ExprNodeKind::Binary:
      return compile_binary(expr, context, depth);
    case ExprNodeKind::If: {
      const bool branch_numeric = numeric || expr_is_numeric(expr.children[1], context.is_numeric_field) ||
                                  expr_is_numeric(expr.children[2], context.is_numeric_field);
      auto cond = compile_formula_sql(expr.children[0], context, depth + 1, false);
      if (!cond) return cond;
      auto then_sql = compile_formula_sql(expr.children[1], context, depth + 1, branch_numeric);
      if (!then_sql) return then_sql;
      auto else_sql = compile_formula_sql(expr.children[2], context, depth + 1, branch_numeric);
      if (!else_sql) return else_sql;
      return TypedSql{fmt::format("(CASE WHEN {} THEN {} ELSE {} END)", cond->sql, then_sql->sql, else_sql->sql),
                      merged_kind(then_sql->kind, else_sql->kind)};
    }
    case ExprNodeKind::Call:
      return compile_call(expr, context, depth, numeric);
  }
  return std::unexpected(invalid("formula function"));
}

model::ModelResult<std::vector<TypedSql>> compile_call_args_sql(std::span<const FormulaExpr> args, bool numeric,
                                                                const FormulaSqlContext& context, std::uint32_t depth) {
  std::vector<TypedSql> out;
  out.reserve(args.size());
  for (const auto& arg : args) {
    if (arg.is_text_literal()) {
      // A text function reads the empty text as it is; a number function as NULL.
      if (numeric && arg.is_empty_text_literal()) {
        out.push_back(blank_sql(true));
        continue;
      }
      auto literal =
          bound(arg.literal, context, arg.is_empty_text_literal() ? SqlValueKind::Blank : SqlValueKind::Text);
      if (!literal) return std::unexpected(literal.error());
      out.push_back(std::move(*literal));
      continue;
    }
    auto sql = compile_formula_sql(arg, context, depth + 1, numeric);
    if (!sql) return std::unexpected(sql.error());
    out.push_back(std::move(*sql));
  }
  return out;
}

bool expr_is_numeric(const FormulaExpr& expr, const std::function<bool(std::string_view)>& is_numeric_field) {
  switch (expr.kind) {
    case ExprNodeKind::If:
      return expr_is_numeric(expr.children[1], is_numeric_field) || expr_is_numeric(expr.children[2], is_numeric_field);
    case ExprNodeKind::FieldRef:
      return is_numeric_field ? is_numeric_field(expr.name) : false;
    case ExprNodeKind::Literal:
      return expr.literal.is_number();
    case ExprNodeKind::Binary:
      return expr.op == BinOp::Add || expr.op == BinOp::Sub || expr.op == BinOp::Mul || expr.op == BinOp::Div;
    case ExprNodeKind::Call: {
      const FormulaFunctionSpec* row = find_formula_function(expr.name);
      if (row == nullptr) return false;
      if (row->result_kind == FormulaResultKind::SameAsArguments) {
        for (const auto& arg : expr.children) {
          if (expr_is_numeric(arg, is_numeric_field)) return true;
        }
        return false;
      }
      return row->result_kind == FormulaResultKind::Number;
    }
  }
  return false;
}

}  // namespace korvell::formula
