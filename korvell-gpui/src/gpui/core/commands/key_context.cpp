#include "gpui/core/commands/key_context.hpp"

#include <cctype>

namespace korvell::gpui {

namespace {

using Ptr = std::shared_ptr<const ContextPredicate>;

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  Ptr parse() {
    auto expr = parse_and();
    skip_space();
    return pos_ == text_.size() ? expr : nullptr;
  }

 private:
  void skip_space() {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
  }
  bool eat(std::string_view token) {
    skip_space();
    if (text_.substr(pos_).starts_with(token)) {
      pos_ += token.size();
      return true;
    }
    return false;
  }
  Ptr binary(ContextPredicate::Op op, Ptr l, Ptr r) {
    if (!l || !r) return nullptr;
    auto p = std::make_shared<ContextPredicate>();
    p->op = op;
    p->left = std::move(l);
    p->right = std::move(r);
    return p;
  }
  Ptr parse_and() {
    Ptr left = parse_child();
    while (left && eat("&&")) left = binary(ContextPredicate::Op::And, left, parse_child());
    return left;
  }
  Ptr parse_child() {
    Ptr left = parse_unary();
    while (left && eat(">")) left = binary(ContextPredicate::Op::Child, left, parse_unary());
    return left;
  }
  Ptr parse_unary() {
    if (eat("!")) {
      Ptr inner = parse_unary();
      if (!inner) return nullptr;
      auto p = std::make_shared<ContextPredicate>();
      p->op = ContextPredicate::Op::Not;
      p->left = std::move(inner);
      return p;
    }
    if (eat("(")) {
      Ptr inner = parse_and();
      return eat(")") ? inner : nullptr;
    }
    skip_space();
    const std::size_t start = pos_;
    while (pos_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_')) ++pos_;
    if (pos_ == start) return nullptr;
    auto p = std::make_shared<ContextPredicate>();
    p->name = std::string(text_.substr(start, pos_ - start));
    return p;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// Whether the predicate holds with the slice stack[0..depth) as the place
// being tried (depth >= 1).
bool eval(const ContextPredicate& p, const ContextStack& stack, std::size_t depth) {
  switch (p.op) {
    case ContextPredicate::Op::Identifier:
      return stack[depth - 1].contains(p.name);
    case ContextPredicate::Op::Not:
      for (std::size_t d = 1; d <= stack.size(); ++d) {
        if (eval(*p.left, stack, d)) return false;
      }
      return true;
    case ContextPredicate::Op::And:
      return eval(*p.left, stack, depth) && eval(*p.right, stack, depth);
    case ContextPredicate::Op::Child:
      if (!eval(*p.right, stack, depth)) return false;
      for (std::size_t d = 1; d < depth; ++d) {
        if (eval(*p.left, stack, d)) return true;
      }
      return false;
  }
  return false;
}

bool anchored(const ContextPredicate& p) {
  switch (p.op) {
    case ContextPredicate::Op::Identifier:
      return true;
    case ContextPredicate::Op::Not:
      return false;
    case ContextPredicate::Op::And:
    case ContextPredicate::Op::Child:
      return anchored(*p.left) || anchored(*p.right);
  }
  return false;
}

}  // namespace

std::optional<ContextPredicate> parse_context_predicate(std::string_view text) {
  auto parsed = Parser(text).parse();
  if (!parsed) return std::nullopt;
  return *parsed;
}

std::optional<std::size_t> match_depth(const ContextPredicate& predicate, const ContextStack& stack) {
  if (stack.empty()) return std::nullopt;
  if (!anchored(predicate)) {
    return eval(predicate, stack, stack.size()) ? std::optional<std::size_t>(0) : std::nullopt;
  }
  for (std::size_t d = stack.size(); d >= 1; --d) {
    if (eval(predicate, stack, d)) return d;
  }
  return std::nullopt;
}

}  // namespace korvell::gpui
