#include "formula/evaluator.hpp"

#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "formula/catalogue.hpp"
#include "model/date_time.hpp"
#include "model/json_path.hpp"
#include "platform/json/read.hpp"

namespace korvell::formula {
namespace {

namespace json = platform::json;

using Result = FormulaEvalResult;

// Calls with at most this many arguments keep them on the stack.
constexpr std::size_t kInlineArgs = 6;

Result mismatch(BinOp op, FormulaValue left, FormulaValue right) {
  return std::unexpected(FormulaEvalError::operand_mismatch(op, std::move(left), std::move(right)));
}

Result join_texts(std::string_view left, std::string_view right) {
  const std::size_t total = left.size() + right.size();
  if (auto too_large = check_cell_limit(total)) return std::unexpected(std::move(*too_large));
  std::string out;
  out.reserve(total);
  out.append(left);
  out.append(right);
  return FormulaValue::text(std::move(out));
}

Result concat(const FormulaValue& left, const FormulaValue& right) {
  const std::string* lt = left.if_text();
  const std::string* rt = right.if_text();
  if (lt != nullptr && rt != nullptr) return join_texts(*lt, *rt);
  return join_texts(formula_text_form(left), formula_text_form(right));
}

double bool_number(bool b) { return b ? 1.0 : 0.0; }

// The numbers of a number/number or number/boolean pair.
std::optional<std::pair<double, double>> numeric_pair(const FormulaValue& l, const FormulaValue& r) {
  if (l.is_number() && r.is_number()) return std::pair{l.as_number(), r.as_number()};
  if (l.is_number() && r.is_boolean()) return std::pair{l.as_number(), bool_number(r.as_boolean())};
  if (l.is_boolean() && r.is_number()) return std::pair{bool_number(l.as_boolean()), r.as_number()};
  return std::nullopt;
}

bool is_instant_operand(const FormulaValue& v) { return v.is_date() || v.is_text() || v.is_null(); }

// Comparison as instants; applies when one side is a Date and the other a
// Date, a Text or Null.
Result compare_instants(BinOp op, const FormulaValue& left, const FormulaValue& right) {
  auto instant = [](const FormulaValue& v) -> std::optional<std::optional<std::int64_t>> {
    if (v.is_date()) return std::optional<std::int64_t>(v.as_date());
    if (v.is_null()) return std::optional<std::int64_t>();
    const std::string& text = v.as_text();
    if (text.empty()) return std::optional<std::int64_t>();
    auto parsed = model::parse_date_time_text(text);
    if (!parsed) return std::nullopt;
    return std::optional<std::int64_t>(*parsed);
  };
  auto l = instant(left);
  auto r = instant(right);
  if (!l || !r) return mismatch(op, left, right);
  if (l->has_value() && r->has_value()) {
    const std::int64_t a = **l;
    const std::int64_t b = **r;
    switch (op) {
      case BinOp::Gt:
        return FormulaValue::boolean(a > b);
      case BinOp::Lt:
        return FormulaValue::boolean(a < b);
      case BinOp::Gte:
        return FormulaValue::boolean(a >= b);
      case BinOp::Lte:
        return FormulaValue::boolean(a <= b);
      case BinOp::Eq:
        return FormulaValue::boolean(a == b);
      case BinOp::Neq:
        return FormulaValue::boolean(a != b);
      default:
        break;
    }
    return mismatch(op, left, right);
  }
  const bool both_absent = !l->has_value() && !r->has_value();
  if (op == BinOp::Eq) return FormulaValue::boolean(both_absent);
  if (op == BinOp::Neq) return FormulaValue::boolean(!both_absent);
  return FormulaValue::null();
}

bool json_values_equal(const json::Value& a, const json::Value& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case json::Kind::Null:
      return true;
    case json::Kind::Boolean:
      return a.as_bool() == b.as_bool();
    case json::Kind::Number:
      return a.as_number().text() == b.as_number().text();
    case json::Kind::String:
      return a.as_string() == b.as_string();
    case json::Kind::Array: {
      const auto& x = a.as_array();
      const auto& y = b.as_array();
      if (x.size() != y.size()) return false;
      for (std::size_t i = 0; i < x.size(); ++i) {
        if (!json_values_equal(x[i], y[i])) return false;
      }
      return true;
    }
    case json::Kind::Object: {
      const auto& x = a.as_object();
      const auto& y = b.as_object();
      if (x.size() != y.size()) return false;
      for (const auto& [name, value] : x) {
        const json::Value* other = y.find(name);
        if (other == nullptr || !json_values_equal(value, *other)) return false;
      }
      return true;
    }
  }
  return false;
}

// The == of two values, or nothing when the pair is not comparable.
std::optional<bool> values_equal(const FormulaValue& l, const FormulaValue& r) {
  using K = model::CellKind;
  const K a = l.kind();
  const K b = r.kind();
  if (a == K::Text && b == K::Text) return l.as_text() == r.as_text();
  if (a == K::Boolean && b == K::Boolean) return l.as_boolean() == r.as_boolean();
  if (a == K::Json && b == K::Json) return json_texts_equal(l.as_json(), r.as_json());
  if (a == K::Null && b == K::Null) return true;
  if (a == K::Null && b == K::Text) return r.as_text().empty();
  if (a == K::Text && b == K::Null) return l.as_text().empty();
  const auto null_vs = [](K k) { return k == K::Number || k == K::Boolean || k == K::Json; };
  if ((a == K::Null && null_vs(b)) || (b == K::Null && null_vs(a))) return false;
  return std::nullopt;
}

Result apply_binary(BinOp op, FormulaValue left, FormulaValue right) {
  if (is_enrichment_error_cell(left)) left = FormulaValue::null();
  if (is_enrichment_error_cell(right)) right = FormulaValue::null();

  switch (op) {
    case BinOp::Concat:
      return concat(left, right);

    case BinOp::Add:
    case BinOp::Sub:
    case BinOp::Mul:
    case BinOp::Div: {
      if (left.is_number() && right.is_number()) {
        const double a = left.as_number();
        const double b = right.as_number();
        switch (op) {
          case BinOp::Add:
            return FormulaValue::number(a + b);
          case BinOp::Sub:
            return FormulaValue::number(a - b);
          case BinOp::Mul:
            return FormulaValue::number(a * b);
          default:
            if (b == 0.0) return FormulaValue::null();
            return FormulaValue::number(a / b);
        }
      }
      if (op == BinOp::Add && left.is_text() && right.is_text()) return join_texts(left.as_text(), right.as_text());
      if ((left.is_number() || left.is_null()) && right.is_null()) return FormulaValue::null();
      if (left.is_null() && right.is_number()) return FormulaValue::null();
      return mismatch(op, std::move(left), std::move(right));
    }

    case BinOp::Gt:
    case BinOp::Lt:
    case BinOp::Gte:
    case BinOp::Lte: {
      if (auto pair = numeric_pair(left, right)) {
        const auto [a, b] = *pair;
        switch (op) {
          case BinOp::Gt:
            return FormulaValue::boolean(a > b);
          case BinOp::Lt:
            return FormulaValue::boolean(a < b);
          case BinOp::Gte:
            return FormulaValue::boolean(a >= b);
          default:
            return FormulaValue::boolean(a <= b);
        }
      }
      if ((left.is_date() && is_instant_operand(right)) || (right.is_date() && is_instant_operand(left))) {
        return compare_instants(op, left, right);
      }
      if ((left.is_number() || left.is_null()) && right.is_null()) return FormulaValue::null();
      if (left.is_null() && right.is_number()) return FormulaValue::null();
      return mismatch(op, std::move(left), std::move(right));
    }

    case BinOp::Eq:
    case BinOp::Neq: {
      if (auto pair = numeric_pair(left, right)) {
        const double diff = std::fabs(pair->first - pair->second);
        return FormulaValue::boolean(op == BinOp::Eq ? diff < kEqualityTolerance : diff >= kEqualityTolerance);
      }
      if ((left.is_date() && is_instant_operand(right)) || (right.is_date() && is_instant_operand(left))) {
        return compare_instants(op, left, right);
      }
      if (auto equal = values_equal(left, right)) return FormulaValue::boolean(op == BinOp::Eq ? *equal : !*equal);
      return mismatch(op, std::move(left), std::move(right));
    }
  }
  return mismatch(op, std::move(left), std::move(right));
}

// The rows the evaluator treats by name, found once.
struct NamedRows {
  const FormulaFunctionSpec* iserror = find_formula_function("ISERROR");
  const FormulaFunctionSpec* json_lookup = find_formula_function("JSON_LOOKUP");
  const FormulaFunctionSpec* first_nonblank = find_formula_function("FIRST_NONBLANK");
  // These receive enrichment error cells as they are.
  std::array<const FormulaFunctionSpec*, 5> keep_error_cells = {
      find_formula_function("ISBLANK"), find_formula_function("HAS_RUN"), find_formula_function("RUN_STATE"),
      find_formula_function("JSON_JOIN"), find_formula_function("JSON_COUNT")};
};

const NamedRows& named_rows() {
  static const NamedRows rows;
  return rows;
}

class Evaluator {
 public:
  explicit Evaluator(const FormulaRowView& row) : row_(row) {}

  Result eval(const FormulaExpr& expr, std::uint32_t depth) {
    if (depth > kMaxEvalDepth) return std::unexpected(FormulaEvalError::depth_exceeded(depth));
    switch (expr.kind) {
      case ExprNodeKind::FieldRef: {
        const FormulaValue* value = row_.find(expr.name);
        if (value == nullptr) return std::unexpected(FormulaEvalError::missing_field(expr.name));
        return *value;
      }
      case ExprNodeKind::Literal:
        return expr.literal;
      case ExprNodeKind::Binary: {
        auto left = eval(expr.children[0], depth + 1);
        if (!left) return left;
        auto right = eval(expr.children[1], depth + 1);
        if (!right) return right;
        return apply_binary(expr.op, std::move(*left), std::move(*right));
      }
      case ExprNodeKind::If:
        return eval_if(expr, depth);
      case ExprNodeKind::Call:
        return eval_call(expr, depth);
    }
    return FormulaValue::null();
  }

 private:
  Result eval_if(const FormulaExpr& expr, std::uint32_t depth) {
    auto cond = eval(expr.children[0], depth + 1);
    if (!cond) return cond;
    bool take_then = false;
    if (is_enrichment_error_cell(*cond) || cond->is_null()) {
      take_then = false;
    } else if (cond->is_number()) {
      take_then = cond->as_number() != 0.0;  // NaN counts as nonzero
    } else if (cond->is_boolean()) {
      take_then = cond->as_boolean();
    } else {
      return std::unexpected(FormulaEvalError::condition_not_boolean(std::move(*cond)));
    }
    return eval(expr.children[take_then ? 1 : 2], depth + 1);
  }

  Result eval_call(const FormulaExpr& expr, std::uint32_t depth) {
    const FormulaFunctionSpec* row = expr.function != nullptr ? expr.function : find_formula_function(expr.name);
    const NamedRows& named = named_rows();
    if (row != nullptr && row == named.iserror) return eval_iserror(expr, depth);
    if (row != nullptr && row == named.json_lookup) return eval_json_lookup(expr, depth);
    if (row == nullptr || row->implementation == FormulaFunctionImpl::Special ||
        !row->accepts_arg_count(expr.children.size())) {
      return std::unexpected(FormulaEvalError::unknown_function(expr.name));
    }

    const std::size_t count = expr.children.size();
    std::array<FormulaValue, kInlineArgs> inline_args;
    std::vector<FormulaValue> heap_args;
    FormulaValue* args = inline_args.data();
    if (count > kInlineArgs) {
      heap_args.resize(count);
      args = heap_args.data();
    }

    const bool keep_error_cells = receives_error_cells(row);
    std::size_t evaluated = 0;
    if (row == named.first_nonblank) {
      while (evaluated < count) {
        auto step = eval(expr.children[evaluated], depth + 1);
        if (!step) return step;
        if (is_enrichment_error_cell(*step)) *step = FormulaValue::null();
        args[evaluated++] = std::move(*step);
        if (!is_formula_blank(args[evaluated - 1])) break;
      }
    } else {
      for (; evaluated < count; ++evaluated) {
        auto value = eval(expr.children[evaluated], depth + 1);
        if (!value) return value;
        if (!keep_error_cells && is_enrichment_error_cell(*value)) *value = FormulaValue::null();
        args[evaluated] = std::move(*value);
      }
    }
    return call_formula_function(*row, expr.name, FormulaArgs(args, evaluated));
  }

  Result eval_iserror(const FormulaExpr& expr, std::uint32_t depth) {
    if (expr.children.size() != 1) return std::unexpected(FormulaEvalError::unknown_function(expr.name));
    auto value = eval(expr.children[0], depth + 1);
    if (!value) {
      if (value.error().kind() == FormulaEvalErrorKind::MissingField) return value;
      return FormulaValue::boolean(true);
    }
    return FormulaValue::boolean(value->is_number() && !std::isfinite(value->as_number()));
  }

  Result eval_json_lookup(const FormulaExpr& expr, std::uint32_t depth) {
    if (expr.children.size() != 2 || !expr.children[1].is_text_literal()) {
      return std::unexpected(FormulaEvalError::invalid_json_lookup());
    }
    const std::string& pointer = expr.children[1].literal.as_text();
    if (!model::validate_json_path(pointer)) return std::unexpected(FormulaEvalError::invalid_json_lookup());
    auto source = eval(expr.children[0], depth + 1);
    if (!source) return source;
    auto found = model::cell_value_at_json_pointer(std::move(*source), pointer);
    if (!found) return std::unexpected(FormulaEvalError::invalid_json_lookup());
    return std::move(*found);
  }

  const FormulaRowView& row_;
};

}  // namespace

bool receives_error_cells(const FormulaFunctionSpec* row) {
  for (const auto* keep : named_rows().keep_error_cells) {
    if (keep == row) return true;
  }
  return false;
}

bool json_texts_equal(const std::string& left, const std::string& right) {
  auto a = json::parse(left);
  auto b = json::parse(right);
  if (!a || !b) return left == right;
  return json_values_equal(*a, *b);
}

FormulaEvalResult eval_formula_expr(const FormulaExpr& expr, const FormulaRowView& row, std::uint32_t depth) {
  return Evaluator(row).eval(expr, depth);
}

FormulaEvalResult eval_formula_expr(const FormulaExpr& expr, const FormulaRow& row, std::uint32_t depth) {
  return eval_formula_expr(expr, FormulaRowMapView(row), depth);
}

}  // namespace korvell::formula
