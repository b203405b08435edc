#include "model/find_pattern.hpp"

#include <re2/re2.h>

#include <algorithm>
#include <string_view>

namespace korvell::model {

namespace {

// Characters with a meaning in pattern syntax; a literal search escapes them.
constexpr std::string_view kPatternSyntax = "\\.+*?()|[]{}^$#&-~";
// RE2 counts a program in instructions; each instruction takes this many bytes.
constexpr std::int64_t kInstructionBytes = 8;

std::string escape_literal(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char c : text) {
    if (kPatternSyntax.find(c) != std::string_view::npos) out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

ModelError invalid(std::string_view subject) { return ModelError::invalid_value(std::string(subject)); }

}  // namespace

int regex_nesting_depth(std::string_view pattern) {
  int depth = 0;
  int deepest = 0;
  bool in_class = false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '\\') {
      ++i;
      continue;
    }
    if (in_class) {
      if (c == ']') in_class = false;
      continue;
    }
    switch (c) {
      case '[':
        in_class = true;
        // A "]" right after "[" or "[^" is a member of the class.
        if (i + 1 < pattern.size() && pattern[i + 1] == '^') ++i;
        if (i + 1 < pattern.size() && pattern[i + 1] == ']') ++i;
        break;
      case '(':
        deepest = std::max(deepest, ++depth);
        // "(?" opens a group with flags or a name; its "?" repeats nothing.
        if (i + 1 < pattern.size() && pattern[i + 1] == '?') ++i;
        break;
      case ')':
        if (depth > 0) --depth;
        break;
      case '{':
        // Only a count ("{2}", "{2,}", "{2,5}") repeats; any other "{" is a literal.
        if (i + 1 >= pattern.size() || pattern[i + 1] < '0' || pattern[i + 1] > '9') break;
        [[fallthrough]];
      case '*':
      case '+':
      case '?':
        deepest = std::max(deepest, depth + 1);
        break;
      default:
        break;
    }
  }
  return deepest;
}

ModelResult<FindMatcher> compile_find_pattern(const FindReplaceRequest& request) {
  if (request.replace.size() > kMaxReplacementBytes) return std::unexpected(invalid("replacement"));
  if (request.only_empty) return FindMatcher{request.replace, nullptr, request.regex};
  if (request.find.empty() || request.find.size() > kMaxFindBytes) return std::unexpected(invalid("find"));

  std::string pattern = request.regex ? request.find : escape_literal(request.find);
  if (request.whole_cell) pattern = "^(?:" + pattern + ")$";
  if (regex_nesting_depth(pattern) > kMaxFindNesting) return std::unexpected(invalid("find pattern"));

  RE2::Options options;
  options.set_case_sensitive(!request.case_insensitive);
  options.set_log_errors(false);
  auto compiled = std::make_shared<const re2::RE2>(pattern, options);
  if (!compiled->ok() || compiled->ProgramSize() * kInstructionBytes > kMaxFindProgramBytes) {
    return std::unexpected(invalid("find pattern"));
  }
  return FindMatcher{request.replace, std::move(compiled), request.regex};
}

}  // namespace korvell::model
