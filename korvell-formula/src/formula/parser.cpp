#include "formula/parser.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <fmt/format.h>

#include "formula/catalogue.hpp"
#include "formula/char_class.hpp"
#include "model/cell_value.hpp"
#include "model/json_path.hpp"
#include "model/unicode_text.hpp"

namespace korvell::formula {
namespace {

// The parse depth counter fails as soon as a 34th nested operand would begin.
constexpr std::uint32_t kParseDepthCounterLimit = kMaxFormulaDepth + 1;
// Longest "??" chain a FIRST_NONBLANK call takes; longer chains nest.
constexpr std::size_t kMaxFirstNonblankArgs = 8;

int binding_power(BinOp op) {
  switch (op) {
    case BinOp::Mul:
    case BinOp::Div:
      return 5;
    case BinOp::Add:
    case BinOp::Sub:
      return 4;
    case BinOp::Concat:
      return 3;
    case BinOp::Gt:
    case BinOp::Lt:
    case BinOp::Gte:
    case BinOp::Lte:
      return 2;
    case BinOp::Eq:
    case BinOp::Neq:
      return 1;
  }
  return 0;
}

FormulaError from_token_error(const TokenError& e) {
  FormulaError out;
  out.position = e.pos;
  switch (e.kind) {
    case TokenErrorKind::UnexpectedChar:
      out.kind = FormulaErrorKind::UnexpectedChar;
      out.ch = e.ch;
      break;
    case TokenErrorKind::UnterminatedString:
      out.kind = FormulaErrorKind::UnterminatedString;
      break;
    case TokenErrorKind::UnterminatedFieldRef:
      out.kind = FormulaErrorKind::UnterminatedFieldRef;
      break;
    case TokenErrorKind::MissingFieldId:
      out.kind = FormulaErrorKind::MissingFieldId;
      break;
    case TokenErrorKind::InvalidNumber:
      out.kind = FormulaErrorKind::InvalidNumber;
      break;
    case TokenErrorKind::LoneEquals:
      out.kind = FormulaErrorKind::LoneEquals;
      break;
    case TokenErrorKind::LoneBang:
      out.kind = FormulaErrorKind::Syntax;
      out.text = "expected '!=' for inequality, found '!'";
      break;
  }
  return out;
}

FormulaError error_at(FormulaErrorKind kind, std::uint64_t position, std::string text = {}) {
  FormulaError e;
  e.kind = kind;
  e.position = position;
  e.text = std::move(text);
  return e;
}

FormulaError too_deep(std::uint64_t depth) {
  FormulaError e;
  e.kind = FormulaErrorKind::TooDeep;
  e.count = depth;
  e.max = kMaxFormulaDepth;
  return e;
}

std::optional<double> read_number(const std::string& text) {
  double value = 0;
  const char* begin = text.data();
  const char* end = begin + text.size();
  auto [ptr, ec] = std::from_chars(begin, end, value, std::chars_format::general);
  if (ec == std::errc() && ptr == end) return value;
  if (ec == std::errc::result_out_of_range) {
    // Very large exponents read as infinity, very small ones as zero.
    errno = 0;
    char* stop = nullptr;
    const double v = std::strtod(text.c_str(), &stop);
    if (stop == text.c_str() + text.size()) return v;
  }
  return std::nullopt;
}

class Parser {
 public:
  Parser(std::vector<FormulaToken> tokens, std::uint64_t text_length)
      : tokens_(std::move(tokens)), text_length_(text_length) {}

  using Result = std::expected<FormulaExpr, FormulaError>;

  Result parse_expression() {
    const std::uint64_t first_start = current_position();
    auto first = parse_binary(1);
    if (!first) return first;
    if (!at(TokenKind::IfEmpty)) return first;

    std::vector<OperandSpan> spans{{first_start, current_position()}};
    std::vector<FormulaExpr> operands;
    operands.push_back(std::move(*first));
    while (at(TokenKind::IfEmpty)) {
      ++cursor_;
      const std::uint64_t start = current_position();
      auto operand = parse_binary(1);
      if (!operand) return operand;
      spans.emplace_back(start, current_position());
      operands.push_back(std::move(*operand));
    }
    chains_.push_back(std::move(spans));
    while (operands.size() > kMaxFirstNonblankArgs) {
      std::vector<FormulaExpr> head(std::make_move_iterator(operands.begin()),
                                    std::make_move_iterator(operands.begin() + kMaxFirstNonblankArgs));
      operands.erase(operands.begin(), operands.begin() + kMaxFirstNonblankArgs);
      operands.insert(operands.begin(), FormulaExpr::call("FIRST_NONBLANK", std::move(head)));
    }
    return FormulaExpr::call("FIRST_NONBLANK", std::move(operands));
  }

  bool tokens_left() const { return cursor_ < tokens_.size(); }
  const FormulaToken& next_token() const { return tokens_[cursor_]; }
  std::uint32_t deepest_group() const { return deepest_group_; }
  std::uint64_t field_ref_count() const { return field_refs_; }
  std::vector<std::vector<OperandSpan>> take_chains() { return std::move(chains_); }

 private:
  bool at(TokenKind kind) const { return cursor_ < tokens_.size() && tokens_[cursor_].kind == kind; }
  std::uint64_t current_position() const { return cursor_ < tokens_.size() ? tokens_[cursor_].pos : text_length_; }

  Result parse_binary(int min_power) {
    if (depth_ >= kParseDepthCounterLimit) return std::unexpected(too_deep(depth_));
    ++depth_;
    auto left = parse_primary();
    --depth_;
    if (!left) return left;
    while (at(TokenKind::Op)) {
      const BinOp op = tokens_[cursor_].op;
      const int power = binding_power(op);
      if (power < min_power) break;
      ++cursor_;
      auto right = parse_binary(power + 1);
      if (!right) return right;
      left = FormulaExpr::binary(op, std::move(*left), std::move(*right));
    }
    return left;
  }

  Result parse_primary() {
    if (!tokens_left()) return std::unexpected(error_at(FormulaErrorKind::UnexpectedEnd, text_length_));
    const FormulaToken& token = tokens_[cursor_];
    const std::uint64_t pos = token.pos;
    switch (token.kind) {
      case TokenKind::Number: {
        auto value = read_number(token.text);
        if (!value) return std::unexpected(error_at(FormulaErrorKind::InvalidNumber, pos));
        ++cursor_;
        return FormulaExpr::make_literal(FormulaValue::number(*value));
      }
      case TokenKind::Text:
        ++cursor_;
        return FormulaExpr::make_literal(FormulaValue::text(token.text));
      case TokenKind::Boolean:
        ++cursor_;
        return FormulaExpr::make_literal(FormulaValue::boolean(token.boolean));
      case TokenKind::FieldRef:
        ++cursor_;
        ++field_refs_;
        return FormulaExpr::field_ref(token.text);
      case TokenKind::Ident: {
        if (cursor_ + 1 < tokens_.size() && tokens_[cursor_ + 1].kind == TokenKind::LParen) {
          const FormulaFunctionSpec* row = find_formula_function(token.text);
          if (row == nullptr) return std::unexpected(error_at(FormulaErrorKind::UnknownFunction, pos, token.text));
          ++cursor_;
          return parse_call(*row, pos);
        }
        return std::unexpected(error_at(FormulaErrorKind::UnexpectedIdentifier, pos, token.text));
      }
      case TokenKind::LParen: {
        ++cursor_;
        ++group_;
        deepest_group_ = std::max(deepest_group_, group_);
        auto inner = parse_expression();
        if (!inner) return inner;
        if (auto closed = expect_close("')'", pos); !closed) return std::unexpected(closed.error());
        --group_;
        return inner;
      }
      case TokenKind::Op:
        if (token.op == BinOp::Sub) {
          if (depth_ >= kParseDepthCounterLimit) return std::unexpected(too_deep(depth_));
          ++cursor_;
          ++depth_;
          auto operand = parse_primary();
          --depth_;
          if (!operand) return operand;
          return FormulaExpr::binary(BinOp::Sub, FormulaExpr::make_literal(FormulaValue::number(0)),
                                     std::move(*operand));
        }
        break;
      case TokenKind::RParen:
        return std::unexpected(error_at(FormulaErrorKind::UnmatchedCloseParen, pos));
      default:
        break;
    }
    return std::unexpected(error_at(FormulaErrorKind::Syntax, pos, "unexpected " + token_debug(token)));
  }

  Result parse_call(const FormulaFunctionSpec& row, std::uint64_t call_pos) {
    const std::uint64_t open_pos = tokens_[cursor_].pos;
    ++cursor_;  // "("
    std::vector<FormulaExpr> args;
    if (at(TokenKind::RParen)) {
      ++cursor_;
    } else {
      while (true) {
        auto arg = parse_expression();
        if (!arg) return arg;
        args.push_back(std::move(*arg));
        if (at(TokenKind::Comma)) {
          ++cursor_;
          continue;
        }
        if (auto closed = expect_close("',' or ')'", open_pos); !closed) return std::unexpected(closed.error());
        break;
      }
    }
    if (!row.accepts_arg_count(args.size())) {
      FormulaError e = error_at(FormulaErrorKind::ArgCount, call_pos, row.expected_args_text());
      e.function = std::string(row.name);
      e.count = args.size();
      return std::unexpected(std::move(e));
    }
    if (row.name == "IF" && args.size() == 3) {
      return FormulaExpr::make_if(std::move(args[0]), std::move(args[1]), std::move(args[2]));
    }
    if (row.name == "JSON_LOOKUP") {
      const bool shape_ok = args.size() == 2 && args[0].kind == ExprNodeKind::FieldRef && args[1].is_text_literal() &&
                            model::validate_json_path(args[1].literal.as_text()).has_value();
      if (!shape_ok) {
        return std::unexpected(error_at(FormulaErrorKind::Syntax, call_pos,
                                        "JSON_LOOKUP requires a field reference and a JSON pointer string"));
      }
    }
    return FormulaExpr::call(std::string(row.name), std::move(args));
  }

  std::expected<void, FormulaError> expect_close(std::string_view expected, std::uint64_t open_pos) {
    if (!tokens_left()) {
      FormulaError e = error_at(FormulaErrorKind::MissingCloseParen, text_length_);
      e.open_position = open_pos;
      return std::unexpected(std::move(e));
    }
    const FormulaToken& token = tokens_[cursor_];
    ++cursor_;
    if (token.kind == TokenKind::RParen) return {};
    return std::unexpected(error_at(FormulaErrorKind::Expected, token.pos, std::string(expected)));
  }

  std::vector<FormulaToken> tokens_;
  std::uint64_t text_length_;
  std::size_t cursor_ = 0;
  std::uint64_t field_refs_ = 0;
  std::uint32_t group_ = 0;
  std::uint32_t deepest_group_ = 0;
  std::uint32_t depth_ = 0;
  std::vector<std::vector<OperandSpan>> chains_;
};

std::uint64_t tree_depth(const FormulaExpr& expr) {
  std::uint64_t deepest = 0;
  for (const auto& child : expr.children) deepest = std::max(deepest, tree_depth(child));
  return 1 + deepest;
}

}  // namespace

std::string FormulaError::to_string() const {
  switch (kind) {
    case FormulaErrorKind::Empty:
      return "formula expression is empty";
    case FormulaErrorKind::TooLong:
      return fmt::format("expression too long ({} bytes, max {})", count, max);
    case FormulaErrorKind::TooDeep:
      return fmt::format("expression depth {} exceeds max {}", count, max);
    case FormulaErrorKind::TooManyFieldRefs:
      return fmt::format("{} field refs exceeds max {}", count, max);
    case FormulaErrorKind::UnexpectedChar: {
      std::string c;
      append_utf8(c, ch);
      return fmt::format("unexpected character '{}' at position {}", c, position);
    }
    case FormulaErrorKind::Syntax:
      return fmt::format("syntax error at position {}: {}", position, text);
    case FormulaErrorKind::Expected:
      return fmt::format("expected {} at position {}", text, position);
    case FormulaErrorKind::UnterminatedString:
      return fmt::format("unterminated string at position {}", position);
    case FormulaErrorKind::UnterminatedFieldRef:
      return fmt::format("unterminated field reference at position {}", position);
    case FormulaErrorKind::MissingFieldId:
      return fmt::format("empty field reference at position {}", position);
    case FormulaErrorKind::InvalidNumber:
      return fmt::format("invalid number at position {}", position);
    case FormulaErrorKind::UnexpectedEnd:
      return fmt::format("unexpected end of expression at position {}", position);
    case FormulaErrorKind::UnknownFunction:
      return fmt::format("unknown function '{}' at position {}", text, position);
    case FormulaErrorKind::UnexpectedIdentifier:
      return fmt::format("unexpected identifier '{}' at position {}", text, position);
    case FormulaErrorKind::LoneEquals:
      return fmt::format("syntax error at position {}: expected '==' for equality, found '='", position);
    case FormulaErrorKind::ArgCount:
      return fmt::format("{} takes {} argument(s), got {} at position {}", function, text, count, position);
    case FormulaErrorKind::MissingCloseParen:
      return fmt::format("missing ')' at position {} for the '(' at position {}", position, open_position);
    case FormulaErrorKind::UnmatchedCloseParen:
      return fmt::format("unmatched ')' at position {}", position);
  }
  return {};
}

std::expected<FormulaExpr, FormulaError> parse_formula(std::string_view text) {
  if (model::trim_unicode(text).empty()) return std::unexpected(FormulaError{});
  if (text.size() > kMaxFormulaBytes) {
    FormulaError e;
    e.kind = FormulaErrorKind::TooLong;
    e.count = text.size();
    e.max = kMaxFormulaBytes;
    return std::unexpected(std::move(e));
  }
  auto tokens = tokenize(text);
  if (!tokens) return std::unexpected(from_token_error(tokens.error()));
  Parser parser(std::move(*tokens), text.size());
  auto expr = parser.parse_expression();
  if (!expr) return expr;
  if (parser.tokens_left()) {
    const FormulaToken& next = parser.next_token();
    if (next.kind == TokenKind::RParen) {
      return std::unexpected(error_at(FormulaErrorKind::UnmatchedCloseParen, next.pos));
    }
    return std::unexpected(error_at(FormulaErrorKind::Syntax, next.pos, "trailing input"));
  }
  const std::uint64_t depth = std::max<std::uint64_t>(tree_depth(*expr), parser.deepest_group());
  if (depth > kMaxFormulaDepth) return std::unexpected(too_deep(depth));
  if (parser.field_ref_count() > kMaxFormulaFieldRefs) {
    FormulaError e;
    e.kind = FormulaErrorKind::TooManyFieldRefs;
    e.count = parser.field_ref_count();
    e.max = kMaxFormulaFieldRefs;
    return std::unexpected(std::move(e));
  }
  return expr;
}

std::expected<RawParse, FormulaError> parse_expression_raw(std::string_view text) {
  auto tokens = tokenize(text);
  if (!tokens) return std::unexpected(from_token_error(tokens.error()));
  Parser parser(std::move(*tokens), text.size());
  auto expr = parser.parse_expression();
  if (!expr) return std::unexpected(expr.error());
  RawParse out;
  out.expr = std::move(*expr);
  out.tokens_left = parser.tokens_left();
  out.chains = parser.take_chains();
  return out;
}

model::ModelResult<void> check_enrichment_run_condition(std::string_view condition,
                                                        const std::set<std::string>& field_ids) {
  const auto refused = [] { return std::unexpected(model::ModelError::invalid_value("enrichment run condition")); };
  auto expr = parse_formula(condition);
  if (!expr) return refused();
  for (const auto& ref : formula_field_refs(*expr)) {
    if (!field_ids.contains(ref)) return refused();
  }
  if (!is_boolean_formula(*expr)) return refused();
  return {};
}

}  // namespace korvell::formula
