#include "query/aggregate/aggregate_expression.hpp"

#include <cmath>

#include "formula/token.hpp"
#include "model/number_text.hpp"
#include "platform/json/write.hpp"
#include "query/aggregate/aggregate_checks.hpp"

namespace korvell::query {

using contract::AggregateExpression;
using contract::AggregateLeaf;
using contract::BinaryExpression;
using contract::BinaryOperator;
using contract::MetricOperation;
using contract::NumberExpression;
using formula::FormulaToken;
using formula::TokenKind;
using model::FieldDef;
using model::ModelError;
using model::ModelResult;

namespace {

auto refuse() { return std::unexpected(ModelError::invalid_value("aggregate expression")); }

constexpr std::size_t kMaxParseDepth = 16;

AggregateExpression binary(BinaryOperator op, AggregateExpression left, AggregateExpression right) {
  return AggregateExpression{BinaryExpression{op, model::Indirect<AggregateExpression>(std::move(left)),
                                              model::Indirect<AggregateExpression>(std::move(right))}};
}

struct Parser {
  const std::vector<FormulaToken>& tokens;
  std::span<const FieldDef> fields;
  std::size_t next = 0;
  std::size_t parens = 0;

  const FormulaToken* peek() const { return next < tokens.size() ? &tokens[next] : nullptr; }

  ModelResult<std::string> field_named(std::string_view name) const {
    if (const FieldDef* f = model::find_field(fields, name)) return f->id;
    const FieldDef* found = nullptr;
    for (const auto& f : fields) {
      if (f.key != name && f.label != name) continue;
      if (found != nullptr && found != &f) return refuse();
      found = &f;
    }
    if (found == nullptr) return refuse();
    return found->id;
  }

  ModelResult<AggregateExpression> call(std::string name) {
    for (char& c : name) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    MetricOperation op;
    if (name == "COUNT")
      op = MetricOperation::Count;
    else if (name == "COUNT_NON_EMPTY")
      op = MetricOperation::CountNonEmpty;
    else if (name == "COUNT_DISTINCT")
      op = MetricOperation::CountDistinct;
    else if (name == "SUM")
      op = MetricOperation::Sum;
    else if (name == "AVG" || name == "AVERAGE")
      op = MetricOperation::Average;
    else if (name == "MIN")
      op = MetricOperation::Min;
    else if (name == "MAX")
      op = MetricOperation::Max;
    else if (name == "MEDIAN")
      op = MetricOperation::Median;
    else
      return refuse();
    if (!peek() || peek()->kind != TokenKind::LParen) return refuse();
    ++next;
    AggregateLeaf leaf{op, std::nullopt, std::nullopt};
    if (op != MetricOperation::Count) {
      const FormulaToken* t = peek();
      if (!t || (t->kind != TokenKind::FieldRef && t->kind != TokenKind::Ident)) return refuse();
      auto id = field_named(t->text);
      if (!id) return std::unexpected(id.error());
      leaf.field_id = std::move(*id);
      ++next;
      if (peek() && peek()->kind == TokenKind::Comma) {
        ++next;
        if (!peek() || peek()->kind != TokenKind::Text) return refuse();
        leaf.json_path = peek()->text;
        ++next;
      }
    }
    if (!peek() || peek()->kind != TokenKind::RParen) return refuse();
    ++next;
    return AggregateExpression{std::move(leaf)};
  }

  ModelResult<AggregateExpression> primary(std::size_t depth) {
    const FormulaToken* t = peek();
    if (t == nullptr) return refuse();
    switch (t->kind) {
      case TokenKind::Number: {
        auto v = model::parse_decimal_f64(t->text);
        if (!v || !std::isfinite(*v)) return refuse();
        ++next;
        return AggregateExpression{NumberExpression{*v}};
      }
      case TokenKind::Op: {
        if (t->op != formula::BinOp::Sub || depth > kMaxParseDepth - 1) return refuse();
        ++next;
        auto operand = primary(depth + 1);
        if (!operand) return operand;
        if (const auto* n = std::get_if<NumberExpression>(&operand->node)) {
          return AggregateExpression{NumberExpression{-n->value}};
        }
        return binary(BinaryOperator::Subtract, AggregateExpression{NumberExpression{0}}, std::move(*operand));
      }
      case TokenKind::Ident: {
        std::string name = t->text;
        ++next;
        return call(std::move(name));
      }
      case TokenKind::LParen: {
        if (++parens > kMaxExpressionParens) return refuse();
        ++next;
        auto inner = expression(1, depth + 1);
        if (!inner) return inner;
        if (!peek() || peek()->kind != TokenKind::RParen) return refuse();
        ++next;
        --parens;
        return inner;
      }
      default:
        return refuse();
    }
  }

  ModelResult<AggregateExpression> expression(int min_precedence, std::size_t depth) {
    if (depth > kMaxParseDepth) return refuse();
    auto left = primary(depth);
    if (!left) return left;
    while (const FormulaToken* t = peek()) {
      if (t->kind != TokenKind::Op) break;
      BinaryOperator op;
      int precedence = 0;
      switch (t->op) {
        case formula::BinOp::Add:
          op = BinaryOperator::Add;
          precedence = 1;
          break;
        case formula::BinOp::Sub:
          op = BinaryOperator::Subtract;
          precedence = 1;
          break;
        case formula::BinOp::Mul:
          op = BinaryOperator::Multiply;
          precedence = 2;
          break;
        case formula::BinOp::Div:
          op = BinaryOperator::Divide;
          precedence = 2;
          break;
        default:
          return refuse();
      }
      if (precedence < min_precedence) break;
      ++next;
      auto right = expression(precedence + 1, depth + 1);
      if (!right) return right;
      left = binary(op, std::move(*left), std::move(*right));
    }
    return left;
  }
};

std::string_view operation_call_name(MetricOperation op) {
  switch (op) {
    case MetricOperation::Count:
      return "COUNT";
    case MetricOperation::CountNonEmpty:
      return "COUNT_NON_EMPTY";
    case MetricOperation::CountDistinct:
      return "COUNT_DISTINCT";
    case MetricOperation::Sum:
      return "SUM";
    case MetricOperation::Average:
      return "AVERAGE";
    case MetricOperation::Min:
      return "MIN";
    case MetricOperation::Max:
      return "MAX";
    case MetricOperation::Median:
      return "MEDIAN";
    case MetricOperation::Calculated:
      return "CALCULATED";
  }
  return "";
}

void collect_ids(const AggregateExpression& e, std::vector<std::string>& out) {
  if (const auto* leaf = std::get_if<AggregateLeaf>(&e.node)) {
    if (leaf->field_id) out.push_back(*leaf->field_id);
  } else if (const auto* b = std::get_if<BinaryExpression>(&e.node)) {
    collect_ids(*b->left, out);
    collect_ids(*b->right, out);
  }
}

}  // namespace

ModelResult<void> validate_aggregate_expression(const AggregateExpression& expression, std::span<const FieldDef> fields,
                                                std::size_t depth, std::size_t& leaf_count, bool& has_aggregate) {
  if (depth > kMaxExpressionDepth) return refuse();
  if (const auto* b = std::get_if<BinaryExpression>(&expression.node)) {
    if (auto ok = validate_aggregate_expression(*b->left, fields, depth + 1, leaf_count, has_aggregate); !ok) return ok;
    return validate_aggregate_expression(*b->right, fields, depth + 1, leaf_count, has_aggregate);
  }
  if (++leaf_count > kMaxExpressionLeaves) return refuse();
  if (const auto* n = std::get_if<NumberExpression>(&expression.node)) {
    if (!std::isfinite(n->value)) return refuse();
    return {};
  }
  const auto& leaf = std::get<AggregateLeaf>(expression.node);
  has_aggregate = true;
  if (leaf.operation == MetricOperation::Count) {
    if (leaf.field_id || leaf.json_path) return refuse();
    return {};
  }
  return validate_metric(contract::Metric{leaf.operation, leaf.field_id, leaf.json_path, "", std::nullopt}, fields);
}

ModelResult<AggregateExpression> read_aggregate_expression(std::string_view text, std::span<const FieldDef> fields) {
  if (text.size() > kMaxExpressionTextBytes || text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    return refuse();
  }
  auto tokens = formula::tokenize(text);
  if (!tokens) return refuse();
  Parser parser{*tokens, fields};
  auto parsed = parser.expression(1, 0);
  if (!parsed) return parsed;
  if (parser.next != tokens->size()) return refuse();
  std::size_t leaves = 0;
  bool has_aggregate = false;
  if (auto ok = validate_aggregate_expression(*parsed, fields, 0, leaves, has_aggregate); !ok) {
    return std::unexpected(ok.error());
  }
  if (!has_aggregate) return refuse();
  return parsed;
}

std::string render_aggregate_expression(const AggregateExpression& expression) {
  if (const auto* n = std::get_if<NumberExpression>(&expression.node)) return model::number_to_plain_text(n->value);
  if (const auto* leaf = std::get_if<AggregateLeaf>(&expression.node)) {
    std::string out = std::string(operation_call_name(leaf->operation)) + "(";
    if (leaf->field_id) out += "{" + *leaf->field_id + "}";
    if (leaf->json_path) out += ", " + platform::json::quote(*leaf->json_path);
    return out + ")";
  }
  const auto& b = std::get<BinaryExpression>(expression.node);
  static constexpr std::string_view kSigns[] = {"+", "-", "*", "/"};
  return "(" + render_aggregate_expression(*b.left) + " " + std::string(kSigns[static_cast<int>(b.op)]) + " " +
         render_aggregate_expression(*b.right) + ")";
}

std::vector<std::string> expression_field_ids(const AggregateExpression& expression) {
  std::vector<std::string> out;
  collect_ids(expression, out);
  return out;
}

}  // namespace korvell::query
