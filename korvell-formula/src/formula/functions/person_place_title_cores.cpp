// Person names, countries, US states and job titles.
#include <algorithm>
#include <string>

#include "formula/functions/argument_text.hpp"
#include "formula/functions/cleanup_cores.hpp"
#include "formula/functions/cleanup_word_lists.hpp"
#include "platform/unicode/ascii_case.hpp"
#include "platform/unicode/properties.hpp"
#include "platform/unicode/text_length.hpp"
#include "platform/unicode/utf8.hpp"

namespace korvell::formula {
namespace {

using platform::unicode::append_utf8;
using platform::unicode::Utf8Scalars;

template <typename List>
bool listed(const List& list, std::string_view word) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

bool is_ascii_alnum(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// ASCII letters and digits, and Unicode letters and numbers.
bool is_word_char(char32_t c) {
  return is_ascii_alnum(c) || (c >= 0x80 && (platform::unicode::is_alphabetic(c) || platform::unicode::is_numeric(c)));
}

bool is_lower_letter(char32_t c) { return platform::unicode::is_lowercase(c); }
bool is_upper_letter(char32_t c) { return platform::unicode::is_uppercase(c); }

std::string letters_and_digits(std::string_view word) {
  std::string out;
  for (const auto& s : Utf8Scalars(word)) {
    if (is_word_char(s.value)) append_utf8(out, s.value);
  }
  return out;
}

bool has_lower(std::string_view text) {
  for (const auto& s : Utf8Scalars(text)) {
    if (is_lower_letter(s.value)) return true;
  }
  return false;
}
bool has_upper(std::string_view text) {
  for (const auto& s : Utf8Scalars(text)) {
    if (is_upper_letter(s.value)) return true;
  }
  return false;
}

std::vector<std::string> split_white_space(std::string_view text) {
  std::vector<std::string> words;
  std::string current;
  for (const auto& s : Utf8Scalars(text)) {
    if (platform::unicode::is_white_space(s.value)) {
      if (!current.empty()) words.push_back(std::move(current));
      current.clear();
    } else {
      current.append(text.substr(s.offset, s.length));
    }
  }
  if (!current.empty()) words.push_back(std::move(current));
  return words;
}

std::string without_brackets(std::string_view text) {
  std::string out;
  int depth = 0;
  for (char c : text) {
    if (c == '(' || c == '[' || c == '{') {
      ++depth;
    } else if (c == ')' || c == ']' || c == '}') {
      out += ' ';
      if (depth > 0) --depth;
    } else if (depth == 0) {
      out += c;
    }
  }
  return out;
}

std::string_view before_separator(std::string_view text) {
  static constexpr std::string_view kSeparators[] = {",", "|", " - ", " \u2013 ", " \u2014 ", " \u2022 "};
  std::size_t cut = text.size();
  for (auto separator : kSeparators) cut = std::min(cut, text.find(separator));
  return text.substr(0, cut);
}

bool is_pronoun_word(std::string_view word) {
  if (word.find('/') == std::string_view::npos) return false;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = word.find('/', start);
    const std::string part =
        lower_text(word.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (!listed(cleanup_lists::kPronouns, part)) return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

bool is_dropped_name_word(std::string_view word) {
  if (is_pronoun_word(word)) return true;
  const std::string core = letters_and_digits(word);
  const bool lower = has_lower(core);
  if (!lower && listed(cleanup_lists::kUpperCaseCredentials, core)) return true;
  const std::string folded = lower_text(core);
  if (lower && listed(cleanup_lists::kMixedCaseCredentials, folded)) return true;
  return listed(cleanup_lists::kGenerationalSuffixes, folded);
}

// First character upper case, the rest lower case, then the Mc and Mac rules.
std::string name_case_piece(std::string_view piece) {
  if (piece.empty()) return {};
  const std::size_t first = platform::unicode::decode_at(piece, 0).length;
  std::string out = upper_text(piece.substr(0, first)) + lower_text(piece.substr(first));
  const std::string folded = lower_text(piece);
  const std::size_t chars = platform::unicode::char_count(folded);
  std::size_t raise = 0;
  if (folded.starts_with("mc") && chars >= 3) raise = 2;
  if (folded.starts_with("mac") && chars >= 6 && !listed(cleanup_lists::kMacExceptions, folded)) raise = 3;
  if (raise > 0) {
    const std::size_t at = byte_offset_of_char(out, raise);
    if (at < out.size()) {
      const std::size_t length = platform::unicode::decode_at(out, at).length;
      out = out.substr(0, at) + upper_text(out.substr(at, length)) + out.substr(at + length);
    }
  }
  return out;
}

std::string name_case_word(std::string_view word, std::size_t index) {
  if (has_lower(word) && has_upper(word)) return std::string(word);
  const std::string folded = lower_text(word);
  if (index > 0 && listed(cleanup_lists::kNameParticles, folded)) return folded;
  std::string out;
  std::size_t part_start = 0;
  while (true) {
    const std::size_t part_end = word.find('-', part_start);
    std::string_view part =
        word.substr(part_start, part_end == std::string_view::npos ? std::string_view::npos : part_end - part_start);
    std::size_t piece_start = 0;
    while (true) {
      const std::size_t piece_end = part.find('\'', piece_start);
      out += name_case_piece(part.substr(
          piece_start, piece_end == std::string_view::npos ? std::string_view::npos : piece_end - piece_start));
      if (piece_end == std::string_view::npos) break;
      out += '\'';
      piece_start = piece_end + 1;
    }
    if (part_end == std::string_view::npos) break;
    out += '-';
    part_start = part_end + 1;
  }
  return out;
}

// Letters folded the way place names are compared.
void append_place_char(std::string& out, char32_t c) {
  if (c == '\'' || c == '.' || c == 0x2019) return;
  struct Fold {
    std::u32string_view from;
    char to;
  };
  static constexpr Fold kFolds[] = {{U"àáâãäå", 'a'}, {U"ç", 'c'},      {U"èéêë", 'e'}, {U"ìíîï", 'i'},
                                    {U"ñ", 'n'},      {U"òóôõöø", 'o'}, {U"ùúûü", 'u'}};
  for (const auto& fold : kFolds) {
    if (fold.from.find(c) != std::u32string_view::npos) {
      out += fold.to;
      return;
    }
  }
  if (is_word_char(c)) {
    append_utf8(out, c);
  } else {
    out += ' ';
  }
}

// The rows of the country table with the place key of each name, worked out
// once: keying 249 names on every call would dominate a column of places.
struct CountryRow {
  std::string_view alpha2;
  std::string_view alpha3;
  std::string name_key;
};

const std::vector<CountryRow>& country_rows();
const std::vector<std::string>& us_state_name_keys();

}  // namespace

std::vector<std::string> parse_person_name(std::string_view text) {
  const std::string normalized = normalize_text(text, true);
  const std::string unbracketed = without_brackets(normalized);
  std::vector<std::string> words = split_white_space(before_separator(unbracketed));
  if (words.size() >= 2 && listed(cleanup_lists::kHonorifics, lower_text(letters_and_digits(words.front())))) {
    words.erase(words.begin());
  }
  std::erase_if(words, [](const std::string& word) { return is_dropped_name_word(word); });
  for (std::size_t i = 0; i < words.size(); ++i) words[i] = name_case_word(words[i], i);
  return words;
}

std::optional<std::string> last_name_of(const std::vector<std::string>& words) {
  if (words.size() < 2) return std::nullopt;
  std::size_t first = words.size() - 1;
  while (first > 1 && listed(cleanup_lists::kNameParticles, words[first - 1])) --first;
  std::string out;
  for (std::size_t i = first; i < words.size(); ++i) {
    if (!out.empty()) out += ' ';
    out += words[i];
  }
  return out;
}

std::string place_key(std::string_view text) {
  const std::string lowered = lower_text(normalize_text(text, true));
  std::string mapped;
  for (const auto& s : Utf8Scalars(lowered)) append_place_char(mapped, s.value);
  std::string out;
  for (const auto& word : split_white_space(mapped)) {
    if (!out.empty()) out += ' ';
    out += word;
  }
  if (std::string_view(out).starts_with("the ")) out.erase(0, 4);
  return out;
}

namespace {

const std::vector<CountryRow>& country_rows() {
  static const std::vector<CountryRow> rows = [] {
    std::vector<CountryRow> out;
    std::string_view table = cleanup_lists::kCountryTable;
    while (!table.empty()) {
      const std::size_t end = std::min(table.find('\n'), table.size());
      const std::string_view line = table.substr(0, end);
      table.remove_prefix(end == table.size() ? end : end + 1);
      const std::size_t first_space = line.find(' ');
      const std::size_t second_space = line.find(' ', first_space + 1);
      out.push_back({line.substr(0, first_space), line.substr(first_space + 1, second_space - first_space - 1),
                     place_key(line.substr(second_space + 1))});
    }
    return out;
  }();
  return rows;
}

const std::vector<std::string>& us_state_name_keys() {
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> out;
    for (const auto& state : cleanup_lists::kUsStates) out.push_back(place_key(state.name));
    return out;
  }();
  return keys;
}

}  // namespace

std::optional<std::string_view> country_code(std::string_view text) {
  const std::string key = place_key(text);
  for (const auto& alias : cleanup_lists::kCountryAliases) {
    if (alias.key == key) return alias.code;
  }
  for (const auto& row : country_rows()) {
    if (platform::unicode::ascii_iequal(key, row.alpha2) || platform::unicode::ascii_iequal(key, row.alpha3) ||
        row.name_key == key) {
      return row.alpha2;
    }
  }
  return std::nullopt;
}

std::optional<std::string_view> us_state_code(std::string_view text) {
  const std::string key = place_key(text);
  if (key == "washington d c" || key == "washington dc") return "DC";
  const auto& name_keys = us_state_name_keys();
  for (std::size_t i = 0; i < cleanup_lists::kUsStates.size(); ++i) {
    const auto& state = cleanup_lists::kUsStates[i];
    if (platform::unicode::ascii_iequal(key, state.code) || name_keys[i] == key) return state.code;
  }
  return std::nullopt;
}

std::vector<std::string> title_words(std::string_view text) {
  const std::string lowered = lower_text(normalize_text(text, true));
  std::vector<std::string> words;
  std::string current;
  for (const auto& s : Utf8Scalars(lowered)) {
    if (is_word_char(s.value)) {
      current.append(lowered, s.offset, s.length);
    } else if (!current.empty()) {
      words.push_back(std::move(current));
      current.clear();
    }
  }
  if (!current.empty()) words.push_back(std::move(current));
  return words;
}

bool contains_phrase(const std::vector<std::string>& words, std::span<const std::string_view> phrases) {
  for (std::string_view phrase : phrases) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= phrase.size()) {
      std::size_t end = phrase.find(' ', start);
      if (end == std::string_view::npos) end = phrase.size();
      parts.push_back(phrase.substr(start, end - start));
      start = end + 1;
    }
    if (parts.size() > words.size()) continue;
    for (std::size_t i = 0; i + parts.size() <= words.size(); ++i) {
      bool all = true;
      for (std::size_t j = 0; j < parts.size() && all; ++j) all = words[i + j] == parts[j];
      if (all) return true;
    }
  }
  return false;
}

std::optional<std::string_view> title_seniority(std::string_view text) {
  const auto words = title_words(text);
  if (words.empty()) return std::nullopt;
  for (const auto& list : cleanup_lists::kSeniorityLists) {
    if (contains_phrase(words, list.phrases)) return list.result;
  }
  return "IC";
}

std::optional<std::string_view> title_department(std::string_view text) {
  const auto words = title_words(text);
  for (const auto& list : cleanup_lists::kDepartmentLists) {
    if (contains_phrase(words, list.phrases)) return list.result;
  }
  return std::nullopt;
}

}  // namespace korvell::formula
