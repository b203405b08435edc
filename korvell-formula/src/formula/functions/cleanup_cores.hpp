// The text cores of the clean-up functions, shared by their evaluators and by
// the semantic kinds of values: normalising free text, company and person
// names, web addresses, e-mail tests, places and job titles. Each core takes
// a text and gives a text (empty or none when it finds nothing).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvell::formula {

// Trims, turns every run of white space into one space, drops invisible
// characters and controls, expands ligatures and full-width forms; with
// `drop_symbols`, emoji, arrows and other symbol blocks go too.
std::string normalize_text(std::string_view text, bool drop_symbols);

std::string company_name(std::string_view text);
// The registrable domain of a web address, or of the part after the last "@".
std::optional<std::string> domain_of(std::string_view text);
// The canonical secure address of a LinkedIn person or company page.
std::optional<std::string> linkedin_profile_url(std::string_view text);
// On normalised text.
bool is_role_email(std::string_view normalized);
bool is_free_email(std::string_view normalized);

std::vector<std::string> parse_person_name(std::string_view text);
// The words with one space between each two.
std::string join_words(const std::vector<std::string>& words);
// The last name with the particles directly before it; none for one word.
std::optional<std::string> last_name_of(const std::vector<std::string>& words);

std::string place_key(std::string_view text);
std::optional<std::string_view> country_code(std::string_view text);
std::optional<std::string_view> us_state_code(std::string_view text);

std::vector<std::string> title_words(std::string_view text);
bool contains_phrase(const std::vector<std::string>& words, std::span<const std::string_view> phrases);
std::optional<std::string_view> title_seniority(std::string_view text);
std::optional<std::string_view> title_department(std::string_view text);

}  // namespace korvell::formula
