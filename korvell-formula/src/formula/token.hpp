// Tokens of formula text. `tokenize` turns a formula into a flat list of
// tokens, each with the byte offset where it starts, or stops at the first
// character that cannot start a token. It has no state.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace korvell::formula {

// The operator joining two operands. The order is part of the contract.
enum class BinOp : std::uint8_t { Add, Sub, Mul, Div, Gt, Lt, Gte, Lte, Eq, Neq, Concat };

// "+", "-", ... as messages show the operator.
std::string_view bin_op_symbol(BinOp op);
// "Add", "Sub", ... as the token's debug form prints it.
std::string_view bin_op_name(BinOp op);

enum class TokenKind : std::uint8_t {
  Number,    // text: the literal as written
  Text,      // text: content after escapes
  Boolean,   // boolean
  FieldRef,  // text: between the braces, verbatim
  Op,        // op
  Ident,     // text
  LParen,
  RParen,
  Comma,
  IfEmpty,  // "??"
};

struct FormulaToken {
  TokenKind kind = TokenKind::Comma;
  std::string text;
  bool boolean = false;
  BinOp op = BinOp::Add;
  std::uint64_t pos = 0;  // byte offset of the first character
};

// Debug form: Comma, IfEmpty, Op(Mul), Ident("abs"), Number("1.5"), ...
std::string token_debug(const FormulaToken& token);

enum class TokenErrorKind : std::uint8_t {
  UnexpectedChar,
  UnterminatedString,
  UnterminatedFieldRef,
  MissingFieldId,
  InvalidNumber,
  LoneEquals,
  LoneBang,
};

struct TokenError {
  TokenErrorKind kind = TokenErrorKind::UnexpectedChar;
  std::uint64_t pos = 0;
  char32_t ch = 0;  // UnexpectedChar only
  bool operator==(const TokenError&) const = default;
};

// Debug form shown by the field-name rewrite: UnterminatedString { pos: 7 },
// UnexpectedChar { pos: 3, ch: '$' }.
std::string token_error_debug(const TokenError& error);

std::expected<std::vector<FormulaToken>, TokenError> tokenize(std::string_view text);

// Whether the characters of a number literal read as a decimal float: digits
// with at most one point and at least one digit, and exponent digits when an
// exponent letter is present.
bool is_valid_number_text(std::string_view text);

}  // namespace korvell::formula
