// Free text, company names, web addresses and e-mail tests.
#include <algorithm>
#include <string>

#include "formula/functions/argument_text.hpp"
#include "formula/functions/cleanup_cores.hpp"
#include "formula/functions/cleanup_word_lists.hpp"
#include "model/field_options.hpp"
#include "model/validation/url_normalization.hpp"
#include "platform/unicode/ascii_case.hpp"
#include "platform/unicode/properties.hpp"
#include "platform/unicode/trim.hpp"
#include "platform/unicode/utf8.hpp"

namespace korvell::formula {
namespace {

using platform::unicode::append_utf8;
using platform::unicode::Utf8Scalars;

bool in(char32_t c, char32_t low, char32_t high) { return c >= low && c <= high; }

bool is_invisible(char32_t c) {
  return c == 0x00AD || c == 0x180E || in(c, 0x200B, 0x200F) || in(c, 0x202A, 0x202E) || in(c, 0x2060, 0x2064) ||
         in(c, 0x2066, 0x2069) || c == 0xFEFF;
}

bool is_symbol(char32_t c) {
  return in(c, 0x2190, 0x21FF) || in(c, 0x2300, 0x23FF) || in(c, 0x2460, 0x24FF) || in(c, 0x25A0, 0x27BF) ||
         in(c, 0x2900, 0x297F) || in(c, 0x2B00, 0x2BFF) || c == 0x3030 || c == 0x303D || c == 0x3297 || c == 0x3299 ||
         in(c, 0xFE00, 0xFE0F) || in(c, 0x1F000, 0x1FAFF) || in(c, 0xE0020, 0xE007F);
}

bool is_cleanup_white_space(char32_t c) {
  return in(c, 9, 13) || c == ' ' || c == 0x0085 || c == 0x00A0 || c == 0x1680 || in(c, 0x2000, 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F;
}

using platform::unicode::is_control;

bool is_letter(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= 0x80 && platform::unicode::is_alphabetic(c));
}

template <typename List>
bool listed(const List& list, std::string_view word) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

std::vector<std::string> split_at_spaces(const std::string& text) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

// "-"-separated parts, each with its first character in upper case and the rest in lower case.
std::string title_case(std::string_view word) {
  std::string out;
  std::size_t start = 0;
  while (true) {
    std::size_t end = word.find('-', start);
    std::string_view part = word.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!part.empty()) {
      const std::size_t first = platform::unicode::decode_at(part, 0).length;
      out += upper_text(part.substr(0, first));
      out += lower_text(part.substr(first));
    }
    if (end == std::string_view::npos) break;
    out += '-';
    start = end + 1;
  }
  return out;
}

std::size_t letter_count(std::string_view word) {
  std::size_t count = 0;
  for (const auto& s : Utf8Scalars(word)) {
    if (is_letter(s.value)) ++count;
  }
  return count;
}

bool is_trailing_junk(char c) {
  return c == '&' || c == ',' || c == '-' || c == '.' || c == ':' || c == ';' || c == '|' || c == ' ' ||
         (c >= 9 && c <= 13);
}

// The last `count` words as the legal suffix list holds them.
std::string suffix_key(const std::vector<std::string>& words, std::size_t count) {
  std::string key;
  for (std::size_t i = words.size() - count; i < words.size(); ++i) {
    if (!key.empty()) key += ' ';
    for (char c : lower_text(words[i])) {
      if (c != ',' && c != '.' && c != '/') key += c;
    }
  }
  return key;
}

}  // namespace

std::string join_words(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& word : words) {
    if (!out.empty()) out += ' ';
    out += word;
  }
  return out;
}

std::string normalize_text(std::string_view text, bool drop_symbols) {
  std::string out;
  out.reserve(text.size());
  bool pending_space = false;
  auto append = [&](char32_t c) {
    if (pending_space && !out.empty()) out += ' ';
    pending_space = false;
    append_utf8(out, c);
  };
  for (const auto& scalar : Utf8Scalars(text)) {
    char32_t c = scalar.value;
    if (in(c, 0xFB00, 0xFB04)) {
      static constexpr std::string_view kLigatures[] = {"ff", "fi", "fl", "ffi", "ffl"};
      for (char letter : kLigatures[c - 0xFB00]) append(static_cast<char32_t>(letter));
      continue;
    }
    if (in(c, 0xFF01, 0xFF5E)) c -= 0xFEE0;
    if (c == 0x3000) {
      pending_space = true;
      continue;
    }
    if (is_invisible(c)) continue;
    if (drop_symbols && is_symbol(c)) continue;
    if (is_cleanup_white_space(c)) {
      pending_space = true;
      continue;
    }
    if (is_control(c)) continue;
    append(c);
  }
  return out;
}

std::string company_name(std::string_view text) {
  const std::string normalized = normalize_text(text, true);
  bool has_lower = false;
  bool has_upper = false;
  for (const auto& s : Utf8Scalars(normalized)) {
    has_lower = has_lower || platform::unicode::is_lowercase(s.value);
    has_upper = has_upper || platform::unicode::is_uppercase(s.value);
  }
  std::vector<std::string> words = split_at_spaces(normalized);
  if (words.size() >= 2 && platform::unicode::ascii_iequal(words.front(), "the")) words.erase(words.begin());

  bool changed = true;
  while (changed && !words.empty()) {
    changed = false;
    std::string& last = words.back();
    while (!last.empty() && is_trailing_junk(last.back())) last.pop_back();
    if (last.empty()) {
      words.pop_back();
      changed = true;
      continue;
    }
    for (std::size_t count = 3; count >= 1; --count) {
      if (count >= words.size()) continue;
      if (listed(cleanup_lists::kLegalSuffixes, suffix_key(words, count))) {
        words.resize(words.size() - count);
        changed = true;
        break;
      }
    }
  }

  for (auto& word : words) {
    if (!has_upper || (!has_lower && letter_count(word) > 3)) word = title_case(word);
  }
  return join_words(words);
}

std::optional<std::string> domain_of(std::string_view text) {
  if (std::size_t at = text.rfind('@'); at != std::string_view::npos) text = text.substr(at + 1);
  model::UrlOptions options;
  options.domain_only = true;
  return model::normalize_url(platform::unicode::trim(text), options);
}

std::optional<std::string> linkedin_profile_url(std::string_view text) {
  model::UrlOptions options;
  options.linkedin_canonical = true;
  auto normalized = model::normalize_url(platform::unicode::trim(text), options);
  if (!normalized) return std::nullopt;
  std::string_view rest = *normalized;
  const std::string prefix = std::string(model::kLinkedinDomain) + "/";
  if (!rest.starts_with(prefix)) return std::nullopt;
  rest.remove_prefix(prefix.size());
  if (rest.starts_with("in/")) {
    rest.remove_prefix(3);
  } else if (rest.starts_with("company/")) {
    rest.remove_prefix(8);
  } else {
    return std::nullopt;
  }
  if (rest.empty() || rest.find('/') != std::string_view::npos) return std::nullopt;
  return "https://www." + *normalized;
}

bool is_role_email(std::string_view normalized) {
  const std::size_t at = normalized.rfind('@');
  if (at == std::string_view::npos) return false;
  std::string local = lower_text(platform::unicode::trim(normalized.substr(0, at)));
  std::string_view part = local;
  if (part.starts_with("mailto:")) part.remove_prefix(7);
  part = part.substr(0, part.find('+'));
  return listed(cleanup_lists::kRoleMailboxes, part);
}

bool is_free_email(std::string_view normalized) {
  std::string_view domain = normalized;
  if (std::size_t at = domain.rfind('@'); at != std::string_view::npos) domain = domain.substr(at + 1);
  domain = platform::unicode::trim(domain);
  while (domain.ends_with('.')) domain.remove_suffix(1);
  return listed(cleanup_lists::kFreeMailDomains, lower_text(domain));
}

}  // namespace korvell::formula
