#include "formula/stacked_steps.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "formula/char_class.hpp"
#include "formula/error_hints.hpp"
#include "formula/token.hpp"
#include "model/field_semantics/matcher.hpp"
#include "model/unicode_text.hpp"
#include "platform/unicode/ascii_case.hpp"

namespace korvell::formula {
namespace {

constexpr std::size_t kListedFieldNames = 40;

bool is_first_nonblank(std::string_view word) { return platform::unicode::ascii_iequal(word, "FIRST_NONBLANK"); }

}  // namespace

std::optional<std::vector<std::string>> first_nonblank_steps(std::string_view text) {
  auto tokens = tokenize(text);
  if (!tokens || tokens->size() < 2) return std::nullopt;
  const auto& t = *tokens;
  if (t[0].kind != TokenKind::Ident || !is_first_nonblank(t[0].text) || t[1].kind != TokenKind::LParen) {
    return std::nullopt;
  }
  std::vector<std::string> steps;
  std::uint64_t step_start = t[1].pos + 1;
  int nesting = 0;
  auto take_step = [&](std::uint64_t end) {
    steps.emplace_back(model::trim_unicode(text.substr(step_start, end - step_start)));
  };
  for (std::size_t i = 2; i < t.size(); ++i) {
    switch (t[i].kind) {
      case TokenKind::LParen:
        ++nesting;
        break;
      case TokenKind::RParen:
        if (nesting > 0) {
          --nesting;
          break;
        }
        take_step(t[i].pos);
        // Only the end of the text may follow the closing parenthesis; the
        // tokenizer has already skipped any white space after it.
        if (i + 1 != t.size()) return std::nullopt;
        return steps;
      case TokenKind::Comma:
        if (nesting == 0) {
          take_step(t[i].pos);
          step_start = t[i].pos + 1;
        }
        break;
      default:
        break;
    }
  }
  return std::nullopt;
}

std::string first_nonblank_text(std::span<const std::string> steps) {
  return fmt::format("FIRST_NONBLANK({})", fmt::join(steps, ", "));
}

FormulaProblem unknown_field_problem(std::string_view formula, std::string_view name,
                                     std::span<const std::string> field_names) {
  const std::string wanted = model::unicode_lower(model::trim_unicode(name));
  const std::size_t length = decode_utf8(wanted).chars.size();
  const std::size_t allowed = length < 12 ? 2 : length / 4;
  const std::string* best = nullptr;
  std::size_t best_distance = allowed + 1;
  for (const auto& field_name : field_names) {
    const std::size_t d = model::edit_distance(wanted, model::unicode_lower(model::trim_unicode(field_name)));
    if (d < best_distance) {
      best = &field_name;
      best_distance = d;
    }
  }
  const std::string suggestion = best ? fmt::format("Did you mean {{{}}}? ", *best) : std::string();

  std::string list;
  const std::size_t shown = std::min(field_names.size(), kListedFieldNames);
  for (std::size_t i = 0; i < shown; ++i) {
    if (i > 0) list += ", ";
    list += "{" + field_names[i] + "}";
  }
  if (field_names.size() > kListedFieldNames)
    list += fmt::format(", and {} more", field_names.size() - kListedFieldNames);

  FormulaProblem problem;
  const std::string braced = "{" + std::string(name) + "}";
  if (auto at = formula.find(braced); at != std::string_view::npos) problem.position = at;
  problem.message = fmt::format("this table has no field '{}'", name);
  problem.hint = fmt::format("{}Fields: {}.", suggestion, list);
  problem.code = "unknown_field";
  return problem;
}

}  // namespace korvell::formula
