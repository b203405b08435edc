// Turning a find-and-replace request into a matcher, within limits that bound
// the work of one request: the replacement's size, the find text's size, and
// the compiled pattern's nesting and program size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "model/model_error.hpp"

namespace re2 {
class RE2;
}

namespace korvell::model {

inline constexpr std::size_t kMaxReplacementBytes = 10'000;
inline constexpr std::size_t kMaxFindBytes = 256;
inline constexpr int kMaxFindNesting = 50;
inline constexpr std::int64_t kMaxFindProgramBytes = 65'536;

struct FindReplaceRequest {
  std::string find;
  std::string replace;
  bool regex = false;  // the find text is a regular expression
  bool case_insensitive = false;
  bool whole_cell = false;  // must match the whole cell value
  bool only_empty = false;  // fill empty cells; the find text is not used
};

struct FindMatcher {
  std::string replacement;
  std::shared_ptr<const re2::RE2> pattern;  // none in only-empty mode
  bool regex = false;                       // group references such as $1 expand only for regular expressions
};

// The deepest nesting of groups and repetitions in a regular expression:
// each open group is a level, and a repetition ("*", "+", "?", "{n...}")
// adds one more to whatever it applies to. Escaped characters and the
// members of a character class ("]" first in "[" or "[^" being a member)
// open nothing. Both the find-and-replace and the formula functions hold
// their patterns against it.
int regex_nesting_depth(std::string_view pattern);

// InvalidValue "replacement", "find" or "find pattern".
ModelResult<FindMatcher> compile_find_pattern(const FindReplaceRequest& request);

}  // namespace korvell::model
