// parse_formula: formula text to a syntax tree, or a FormulaError naming what
// is wrong and where. Precedence climbing over the tokens, with three limits:
// 4,096 bytes of text, nesting depth 32 and 64 field references. Function
// names and argument counts are held against the catalogue while parsing.
#pragma once

#include <cstdint>
#include <expected>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formula/expr.hpp"
#include "model/model_error.hpp"

namespace korvell::formula {

inline constexpr std::uint64_t kMaxFormulaBytes = 4096;
inline constexpr std::uint32_t kMaxFormulaDepth = 32;
inline constexpr std::uint64_t kMaxFormulaFieldRefs = 64;

enum class FormulaErrorKind : std::uint8_t {
  Empty,
  TooLong,
  TooDeep,
  TooManyFieldRefs,
  UnexpectedChar,
  Syntax,
  Expected,
  UnterminatedString,
  UnterminatedFieldRef,
  MissingFieldId,
  InvalidNumber,
  UnexpectedEnd,
  UnknownFunction,
  UnexpectedIdentifier,
  LoneEquals,
  ArgCount,
  MissingCloseParen,
  UnmatchedCloseParen,
};

struct FormulaError {
  FormulaErrorKind kind = FormulaErrorKind::Empty;
  std::uint64_t position = 0;       // byte offset; for TooLong/TooDeep/TooManyFieldRefs unused
  std::uint64_t count = 0;          // TooLong length, TooDeep depth, TooManyFieldRefs count, ArgCount got
  std::uint64_t max = 0;            // TooLong/TooDeep/TooManyFieldRefs limit
  std::uint64_t open_position = 0;  // MissingCloseParen: the "("
  char32_t ch = 0;                  // UnexpectedChar
  std::string text;      // Syntax message, Expected text, function or identifier name, ArgCount expected text
  std::string function;  // ArgCount: catalogue name

  std::string to_string() const;
  bool operator==(const FormulaError&) const = default;
};

std::expected<FormulaExpr, FormulaError> parse_formula(std::string_view text);

// A byte span [start, end) of one operand of a "??" chain.
using OperandSpan = std::pair<std::uint64_t, std::uint64_t>;

// The expression parser alone, without the text limits and depth/reference
// checks: one expression from the start of `text`, the byte offset where the
// unparsed tokens begin (or the text length), and every "??" chain met. Used
// by the stored-form rewrite.
struct RawParse {
  FormulaExpr expr;
  bool tokens_left = false;
  std::vector<std::vector<OperandSpan>> chains;
};
std::expected<RawParse, FormulaError> parse_expression_raw(std::string_view text);

// Checks an enrichment run condition: it parses, references only the given
// field ids and is evidently true-or-false. Any failure is the invalid-value
// error "enrichment run condition".
model::ModelResult<void> check_enrichment_run_condition(std::string_view condition,
                                                        const std::set<std::string>& field_ids);

}  // namespace korvell::formula
