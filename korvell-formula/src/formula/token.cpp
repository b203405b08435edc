#include "formula/token.hpp"

#include <fmt/format.h>

#include <cctype>

#include "formula/char_class.hpp"

namespace korvell::formula {

std::string_view bin_op_symbol(BinOp op) {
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
      return "==";
    case BinOp::Neq:
      return "!=";
    case BinOp::Concat:
      return "&";
  }
  return "?";
}

std::string_view bin_op_name(BinOp op) {
  switch (op) {
    case BinOp::Add:
      return "Add";
    case BinOp::Sub:
      return "Sub";
    case BinOp::Mul:
      return "Mul";
    case BinOp::Div:
      return "Div";
    case BinOp::Gt:
      return "Gt";
    case BinOp::Lt:
      return "Lt";
    case BinOp::Gte:
      return "Gte";
    case BinOp::Lte:
      return "Lte";
    case BinOp::Eq:
      return "Eq";
    case BinOp::Neq:
      return "Neq";
    case BinOp::Concat:
      return "Concat";
  }
  return "?";
}

namespace {

std::string quoted_debug(std::string_view text) {
  std::string out = "\"";
  for (const char ch : text) {
    switch (ch) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += ch;
    }
  }
  out += "\"";
  return out;
}

}  // namespace

std::string token_debug(const FormulaToken& token) {
  switch (token.kind) {
    case TokenKind::Number:
      return "Number(" + quoted_debug(token.text) + ")";
    case TokenKind::Text:
      return "Text(" + quoted_debug(token.text) + ")";
    case TokenKind::Boolean:
      return token.boolean ? "Boolean(true)" : "Boolean(false)";
    case TokenKind::FieldRef:
      return "FieldRef(" + quoted_debug(token.text) + ")";
    case TokenKind::Op:
      return fmt::format("Op({})", bin_op_name(token.op));
    case TokenKind::Ident:
      return "Ident(" + quoted_debug(token.text) + ")";
    case TokenKind::LParen:
      return "LParen";
    case TokenKind::RParen:
      return "RParen";
    case TokenKind::Comma:
      return "Comma";
    case TokenKind::IfEmpty:
      return "IfEmpty";
  }
  return "?";
}

std::string token_error_debug(const TokenError& error) {
  switch (error.kind) {
    case TokenErrorKind::UnexpectedChar:
      return fmt::format("UnexpectedChar {{ pos: {}, ch: {} }}", error.pos, char_debug(error.ch));
    case TokenErrorKind::UnterminatedString:
      return fmt::format("UnterminatedString {{ pos: {} }}", error.pos);
    case TokenErrorKind::UnterminatedFieldRef:
      return fmt::format("UnterminatedFieldRef {{ pos: {} }}", error.pos);
    case TokenErrorKind::MissingFieldId:
      return fmt::format("MissingFieldId {{ pos: {} }}", error.pos);
    case TokenErrorKind::InvalidNumber:
      return fmt::format("InvalidNumber {{ pos: {} }}", error.pos);
    case TokenErrorKind::LoneEquals:
      return fmt::format("LoneEquals {{ pos: {} }}", error.pos);
    case TokenErrorKind::LoneBang:
      return fmt::format("LoneBang {{ pos: {} }}", error.pos);
  }
  return "?";
}

bool is_valid_number_text(std::string_view text) {
  std::size_t i = 0;
  std::size_t digits = 0;
  std::size_t points = 0;
  while (i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.')) {
    if (text[i] == '.') {
      ++points;
    } else {
      ++digits;
    }
    ++i;
  }
  if (digits == 0 || points > 1) return false;
  if (i == text.size()) return true;
  if (text[i] != 'e' && text[i] != 'E') return false;
  ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t exp_digits = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
    ++exp_digits;
    ++i;
  }
  return exp_digits > 0 && i == text.size();
}

std::expected<std::vector<FormulaToken>, TokenError> tokenize(std::string_view text) {
  const DecodedText decoded = decode_utf8(text);
  const auto& chars = decoded.chars;
  const auto& offsets = decoded.offsets;
  const std::size_t n = chars.size();
  auto byte_at = [&](std::size_t index) { return index < n ? offsets[index] : decoded.byte_length; };
  auto slice = [&](std::size_t from, std::size_t to) {
    const auto b = byte_at(from);
    return std::string(text.substr(b, byte_at(to) - b));
  };

  std::vector<FormulaToken> tokens;
  auto push = [&](TokenKind kind, std::size_t at) {
    FormulaToken t;
    t.kind = kind;
    t.pos = offsets[at];
    tokens.push_back(std::move(t));
    return &tokens.back();
  };
  auto push_op = [&](BinOp op, std::size_t at) { push(TokenKind::Op, at)->op = op; };
  auto fail = [&](TokenErrorKind kind, std::size_t at, char32_t ch = 0) {
    return std::unexpected(TokenError{kind, offsets[at], ch});
  };

  std::size_t i = 0;
  while (i < n) {
    const char32_t c = chars[i];
    const char32_t next = i + 1 < n ? chars[i + 1] : 0;
    switch (c) {
      case '\t':
      case '\n':
      case '\r':
      case ' ':
        ++i;
        continue;
      case '(':
        push(TokenKind::LParen, i);
        ++i;
        continue;
      case ')':
        push(TokenKind::RParen, i);
        ++i;
        continue;
      case ',':
        push(TokenKind::Comma, i);
        ++i;
        continue;
      case '+':
        push_op(BinOp::Add, i);
        ++i;
        continue;
      case '-':
        push_op(BinOp::Sub, i);
        ++i;
        continue;
      case '*':
        push_op(BinOp::Mul, i);
        ++i;
        continue;
      case '/':
        push_op(BinOp::Div, i);
        ++i;
        continue;
      case '<':
        if (next == '=') {
          push_op(BinOp::Lte, i);
          i += 2;
        } else {
          push_op(BinOp::Lt, i);
          ++i;
        }
        continue;
      case '>':
        if (next == '=') {
          push_op(BinOp::Gte, i);
          i += 2;
        } else {
          push_op(BinOp::Gt, i);
          ++i;
        }
        continue;
      case '=':
        if (next != '=') return fail(TokenErrorKind::LoneEquals, i);
        push_op(BinOp::Eq, i);
        i += 2;
        continue;
      case '!':
        if (next != '=') return fail(TokenErrorKind::LoneBang, i);
        push_op(BinOp::Neq, i);
        i += 2;
        continue;
      case '&':
        if (next == '&') return fail(TokenErrorKind::UnexpectedChar, i, '&');
        push_op(BinOp::Concat, i);
        ++i;
        continue;
      case '?':
        if (next != '?') return fail(TokenErrorKind::UnexpectedChar, i, '?');
        push(TokenKind::IfEmpty, i);
        i += 2;
        continue;
      case '"': {
        const std::size_t open = i;
        std::string content;
        std::size_t j = i + 1;
        bool closed = false;
        while (j < n) {
          const char32_t d = chars[j];
          if (d == '"') {
            closed = true;
            break;
          }
          if (d == '\\') {
            if (j + 1 >= n) break;
            const char32_t e = chars[j + 1];
            switch (e) {
              case '"':
                content += '"';
                break;
              case '\\':
                content += '\\';
                break;
              case 'n':
                content += '\n';
                break;
              case 'r':
                content += '\r';
                break;
              case 't':
                content += '\t';
                break;
              default:
                content += '\\';
                append_utf8(content, e);
            }
            j += 2;
            continue;
          }
          content += slice(j, j + 1);
          ++j;
        }
        if (!closed) return fail(TokenErrorKind::UnterminatedString, open);
        push(TokenKind::Text, open)->text = std::move(content);
        i = j + 1;
        continue;
      }
      case '{': {
        std::size_t j = i + 1;
        while (j < n && chars[j] != '}') ++j;
        if (j >= n) return fail(TokenErrorKind::UnterminatedFieldRef, i);
        if (j == i + 1) return fail(TokenErrorKind::MissingFieldId, i);
        push(TokenKind::FieldRef, i)->text = slice(i + 1, j);
        i = j + 1;
        continue;
      }
      default:
        break;
    }
    if ((c >= '0' && c <= '9') || c == '.') {
      std::size_t j = i;
      while (j < n && ((chars[j] >= '0' && chars[j] <= '9') || chars[j] == '.')) ++j;
      if (j < n && (chars[j] == 'e' || chars[j] == 'E')) {
        ++j;
        if (j < n && (chars[j] == '+' || chars[j] == '-')) ++j;
        while (j < n && chars[j] >= '0' && chars[j] <= '9') ++j;
      }
      std::string number = slice(i, j);
      if (!is_valid_number_text(number)) return fail(TokenErrorKind::InvalidNumber, i);
      push(TokenKind::Number, i)->text = std::move(number);
      i = j;
      continue;
    }
    if (is_identifier_start(c)) {
      std::size_t j = i + 1;
      while (j < n && is_identifier_continue(chars[j])) ++j;
      std::string word = slice(i, j);
      if (word == "true" || word == "false") {
        push(TokenKind::Boolean, i)->boolean = word == "true";
      } else {
        push(TokenKind::Ident, i)->text = std::move(word);
      }
      i = j;
      continue;
    }
    return fail(TokenErrorKind::UnexpectedChar, i, c);
  }
  return tokens;
}

}  // namespace korvell::formula
