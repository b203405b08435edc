// Text positions and regular expressions: evaluators attached to their
// catalogue rows. Patterns go to RE2, whose matching time is linear in the
// text; each call compiles its pattern and drops it, with bounds on the
// pattern's length, compiled size and nesting.
#include <re2/re2.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formula/functions/argument_text.hpp"
#include "model/find_pattern.hpp"
#include "platform/unicode/text_length.hpp"
#include "platform/unicode/utf8.hpp"

namespace korvell::formula {
namespace {

FormulaEvalResult blank() { return FormulaValue::null(); }

// ---- FIND and SEARCH ----

FormulaEvalResult find_text_position(std::string_view function, FormulaArgs args, bool ignore_case) {
  std::size_t start = 1;
  if (args.size() == 3) {
    auto given = character_count_argument(function, args[2]);
    if (!given) return std::unexpected(given.error());
    start = *given == 0 ? 1 : *given;
  }
  std::string needle_scratch;
  std::string text_scratch;
  std::string_view needle = text_form_view(args[0], needle_scratch);
  std::string_view text = text_form_view(args[1], text_scratch);
  std::string lowered_needle;
  std::string lowered_text;
  if (ignore_case) {
    lowered_needle = lower_text(needle);
    lowered_text = lower_text(text);
    needle = lowered_needle;
    text = lowered_text;
  }
  const std::size_t total = platform::unicode::char_count(text);
  if (start > total + 1) return FormulaValue::number(0);
  const std::size_t from = byte_offset_of_char(text, start - 1);
  const std::size_t at = text.find(needle, from);
  if (at == std::string_view::npos) return FormulaValue::number(0);
  const std::size_t before = platform::unicode::char_count(text.substr(from, at - from));
  return FormulaValue::number(static_cast<double>(start + before));
}

FormulaEvalResult eval_find(FormulaArgs args) { return find_text_position("FIND", args, false); }
FormulaEvalResult eval_search(FormulaArgs args) { return find_text_position("SEARCH", args, true); }

// ---- Patterns ----

constexpr std::size_t kMaxPatternBytes = 256;
constexpr int kMaxProgramSize = 65536;
constexpr int kMaxNesting = 50;
constexpr std::string_view kValidPatternExpected = "a valid regular expression";

// Rewrites a pattern into the dialect RE2 reads, or refuses it:
// - Unicode classes (\p, \P), nested bracket classes and class intersection,
//   difference and symmetric difference ("&&", "--", "~~") are refused;
// - "(?<name>" becomes "(?P<name>";
// - the extended flag x (white space and "#" comments ignored outside
//   classes) is applied here, since RE2 does not know it.
std::optional<std::string> prepare_pattern(std::string_view pattern) {
  std::string out;
  out.reserve(pattern.size() + 4);
  std::vector<bool> extended_stack;  // the x state to restore at each ")"
  bool extended = false;
  bool in_class = false;
  std::size_t class_start = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '\\') {
      if (i + 1 >= pattern.size()) return std::nullopt;
      const char next = pattern[i + 1];
      if (next == 'p' || next == 'P') return std::nullopt;
      out += c;
      out += next;
      ++i;
      continue;
    }
    if (in_class) {
      if (c == '[') {
        if (i + 1 < pattern.size() && pattern[i + 1] == ':') {
          const std::size_t close = pattern.find(":]", i + 2);
          if (close == std::string_view::npos) return std::nullopt;
          out.append(pattern.substr(i, close + 2 - i));
          i = close + 1;
          continue;
        }
        return std::nullopt;
      }
      if ((c == '&' || c == '-' || c == '~') && i + 1 < pattern.size() && pattern[i + 1] == c) return std::nullopt;
      if (c == ']' && i > class_start) in_class = false;
      out += c;
      continue;
    }
    if (extended && (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v')) continue;
    if (extended && c == '#') {
      while (i + 1 < pattern.size() && pattern[i + 1] != '\n') ++i;
      continue;
    }
    if (c == '[') {
      in_class = true;
      out += c;
      std::size_t j = i + 1;
      if (j < pattern.size() && pattern[j] == '^') out += pattern[j++];
      // A "]" right after the opening bracket is a literal member.
      class_start = j;
      if (j < pattern.size() && pattern[j] == ']') {
        out += ']';
        ++j;
      }
      i = j - 1;
      continue;
    }
    if (c == '(') {
      if (pattern.substr(i).starts_with("(?<") && i + 3 < pattern.size() && pattern[i + 3] != '=' &&
          pattern[i + 3] != '!') {
        extended_stack.push_back(extended);
        out += "(?P<";
        i += 2;
        continue;
      }
      if (pattern.substr(i).starts_with("(?") && i + 2 < pattern.size() &&
          std::string_view("imsUx-").find(pattern[i + 2]) != std::string_view::npos) {
        // Inline flags: "(?flags)" changes the rest of the group, "(?flags:" opens one.
        std::size_t j = i + 2;
        std::string kept;
        bool negate = false;
        std::optional<bool> x_flag;
        while (j < pattern.size() && pattern[j] != ')' && pattern[j] != ':') {
          const char f = pattern[j];
          if (f == '-') {
            negate = true;
            kept += f;
          } else if (f == 'x') {
            x_flag = !negate;
          } else {
            kept += f;
          }
          ++j;
        }
        if (j >= pattern.size()) return std::nullopt;
        const bool scoped = pattern[j] == ':';
        if (kept == "-") kept.clear();
        if (scoped) {
          extended_stack.push_back(extended);
          out += kept.empty() ? "(?:" : "(?" + kept + ":";
        } else if (!kept.empty()) {
          out += "(?" + kept + ")";
        }
        if (x_flag) extended = *x_flag;
        i = j;
        continue;
      }
      extended_stack.push_back(extended);
      out += c;
      continue;
    }
    if (c == ')') {
      if (!extended_stack.empty()) {
        extended = extended_stack.back();
        extended_stack.pop_back();
      }
      out += c;
      continue;
    }
    out += c;
  }
  return out;
}

std::expected<std::unique_ptr<RE2>, FormulaEvalError> compile_regex_argument(std::string_view function,
                                                                             const FormulaValue& argument) {
  std::string scratch;
  std::string_view pattern = text_form_view(argument, scratch);
  if (pattern.size() > kMaxPatternBytes) {
    return std::unexpected(type_mismatch(function, "a pattern of at most 256 bytes", argument));
  }
  auto prepared = prepare_pattern(pattern);
  if (!prepared || model::regex_nesting_depth(pattern) > kMaxNesting) {
    return std::unexpected(type_mismatch(function, kValidPatternExpected, argument));
  }
  RE2::Options options;
  options.set_log_errors(false);
  options.set_encoding(RE2::Options::EncodingUTF8);
  auto regex = std::make_unique<RE2>(*prepared, options);
  if (!regex->ok() || regex->ProgramSize() > kMaxProgramSize) {
    return std::unexpected(type_mismatch(function, kValidPatternExpected, argument));
  }
  return regex;
}

FormulaEvalResult eval_regex_match(FormulaArgs args) {
  auto regex = compile_regex_argument("REGEX_MATCH", args[1]);
  if (!regex) return std::unexpected(regex.error());
  std::string scratch;
  std::string_view text = text_form_view(args[0], scratch);
  return FormulaValue::boolean(RE2::PartialMatch(re2::StringPiece(text.data(), text.size()), **regex));
}

FormulaEvalResult eval_regex_extract(FormulaArgs args) {
  std::string scratch;
  std::string_view text = text_form_view(args[0], scratch);
  auto regex = compile_regex_argument("REGEX_EXTRACT", args[1]);
  if (!regex) return std::unexpected(regex.error());
  re2::StringPiece whole;
  const re2::StringPiece input(text.data(), text.size());
  if (!(*regex)->Match(input, 0, input.size(), RE2::UNANCHORED, &whole, 1)) return blank();
  return FormulaValue::text(std::string(whole.data(), whole.size()));
}

// The group a template reference names; -1 when there is none.
int group_of_reference(std::string_view ref, const RE2& regex) {
  std::string_view digits = ref;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos) {
    long long number = 0;
    for (char c : digits) {
      number = number * 10 + (c - '0');
      if (number > regex.NumberOfCapturingGroups()) return -1;
    }
    return static_cast<int>(number);
  }
  const auto& names = regex.NamedCapturingGroups();
  auto it = names.find(std::string(ref));
  return it == names.end() ? -1 : it->second;
}

bool is_reference_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Appends a piece unless the output would pass the cell limit.
std::optional<FormulaEvalError> append_limited(std::string& out, std::string_view piece) {
  if (auto error = check_cell_limit(out.size() + piece.size())) return error;
  out.append(piece);
  return std::nullopt;
}

std::optional<FormulaEvalError> expand_template(std::string& out, std::string_view templ, const RE2& regex,
                                                const std::vector<re2::StringPiece>& groups) {
  std::size_t literal_start = 0;
  auto flush = [&](std::size_t end) -> std::optional<FormulaEvalError> {
    auto error = append_limited(out, templ.substr(literal_start, end - literal_start));
    return error;
  };
  std::size_t i = 0;
  while (i < templ.size()) {
    if (templ[i] != '$' || i + 1 >= templ.size()) {
      ++i;
      continue;
    }
    std::string_view ref;
    std::size_t next = 0;
    if (templ[i + 1] == '$') {
      if (auto error = flush(i + 1)) return error;  // keeps one "$"
      literal_start = i + 2;
      i += 2;
      continue;
    }
    if (templ[i + 1] == '{') {
      const std::size_t close = templ.find('}', i + 2);
      if (close == std::string_view::npos) {
        ++i;
        continue;
      }
      ref = templ.substr(i + 2, close - i - 2);
      next = close + 1;
    } else {
      std::size_t end = i + 1;
      while (end < templ.size() && is_reference_char(templ[end])) ++end;
      if (end == i + 1) {
        ++i;
        continue;
      }
      ref = templ.substr(i + 1, end - i - 1);
      next = end;
    }
    if (auto error = flush(i)) return error;
    const int group = group_of_reference(ref, regex);
    if (group >= 0 && static_cast<std::size_t>(group) < groups.size() && groups[group].data() != nullptr) {
      if (auto error = append_limited(out, std::string_view(groups[group].data(), groups[group].size()))) {
        return error;
      }
    }
    literal_start = next;
    i = next;
  }
  return flush(templ.size());
}

FormulaEvalResult eval_regex_replace(FormulaArgs args) {
  if (args[0].is_null()) return blank();
  std::string template_scratch;
  std::string_view templ = text_form_view(args[2], template_scratch);
  std::string text_scratch;
  std::string_view text = text_form_view(args[0], text_scratch);
  auto compiled = compile_regex_argument("REGEX_REPLACE", args[1]);
  if (!compiled) return std::unexpected(compiled.error());
  const RE2& regex = **compiled;

  const re2::StringPiece input(text.data(), text.size());
  std::vector<re2::StringPiece> groups(static_cast<std::size_t>(regex.NumberOfCapturingGroups()) + 1);
  std::string out;
  std::size_t copied = 0;
  std::size_t position = 0;
  std::optional<std::size_t> last_match_end;
  while (position <= text.size()) {
    if (!regex.Match(input, position, input.size(), RE2::UNANCHORED, groups.data(), static_cast<int>(groups.size()))) {
      break;
    }
    const std::size_t start = static_cast<std::size_t>(groups[0].data() - text.data());
    const std::size_t end = start + groups[0].size();
    if (start == end && last_match_end == end) {
      // An empty match right after the previous match is skipped.
      if (position >= text.size()) break;
      position += platform::unicode::decode_at(text, position).length;
      continue;
    }
    if (auto error = append_limited(out, text.substr(copied, start - copied))) return std::unexpected(*error);
    if (auto error = expand_template(out, templ, regex, groups)) return std::unexpected(*error);
    copied = end;
    last_match_end = end;
    position = end;
  }
  if (auto error = append_limited(out, text.substr(copied))) return std::unexpected(*error);
  return FormulaValue::text(std::move(out));
}

}  // namespace

void register_text_search_functions(FunctionRegistrar& registrar) {
  registrar.add("FIND", eval_find);
  registrar.add("SEARCH", eval_search);
  registrar.add("REGEX_MATCH", eval_regex_match);
  registrar.add("REGEX_EXTRACT", eval_regex_extract);
  registrar.add("REGEX_REPLACE", eval_regex_replace);
}

}  // namespace korvell::formula
