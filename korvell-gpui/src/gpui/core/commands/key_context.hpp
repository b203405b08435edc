// Key contexts and their predicates. Views declare contexts ("DataTable",
// "FilterForm", "Input", ...); the focused view and its ancestors form the
// context stack, root first. A predicate names contexts and combines them:
// "a > b" (b inside a), "a && b", "!a". Precedence: "!" binds tightest, then
// ">", then "&&".
//
// Matching depth: a binding is more specific the deeper the stack node at
// which its predicate holds. An identifier is tested on the deepest node of
// the slice being tried; "!a" holds only when no node of the whole stack
// declares a, and anchors nothing itself (a predicate made only of negations
// matches at the root, like a binding without context).
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace korvell::gpui {

using KeyContextSet = std::set<std::string, std::less<>>;
using ContextStack = std::vector<KeyContextSet>;  // root first

struct ContextPredicate {
  enum class Op { Identifier, Not, And, Child };
  Op op = Op::Identifier;
  std::string name;
  std::shared_ptr<const ContextPredicate> left, right;
};

std::optional<ContextPredicate> parse_context_predicate(std::string_view text);

// The number of stack nodes up to the one where the predicate matches
// (0 for the root-level match of a pure negation); none when it does not.
std::optional<std::size_t> match_depth(const ContextPredicate& predicate, const ContextStack& stack);

}  // namespace korvell::gpui
