// Field semantics: what a column holds, recognised from its name alone, as
// one of twenty kinds (first name, company, job title, city, ...). Names are
// compared by their match key: letters and digits only, lower-cased.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvell::model {

enum class FieldSemantic : std::uint8_t {
  FirstName,
  LastName,
  PersonName,
  Email,
  Phone,
  CompanyName,
  Domain,
  Url,
  LinkedinUrl,
  CompanyLinkedinUrl,
  JobTitle,
  Seniority,
  Department,
  Industry,
  Headcount,
  City,
  State,
  Country,
  Location,
  Zip,
};

// "first name", "last name", ... as reasons name the kind.
std::string_view field_semantic_label(FieldSemantic semantic);
// The normalised names that mean the kind.
std::span<const std::string_view> field_semantic_aliases(FieldSemantic semantic);

// Alphabetic and numeric characters only, each lower-cased by Unicode rules:
// "Company LinkedIn URL" -> "companylinkedinurl", "E-mail #1" -> "email1".
std::string normalize_match_key(std::string_view text);

// Words split at non-alphanumeric characters and at camelCase humps:
// "firstName" -> first, name; "HTTPServer" -> httpserver.
std::vector<std::string> split_name_words(std::string_view text);

// The whole key, else the longest run of trailing words that is an alias (a
// generic word such as "name" or "url" counts only as the whole name).
std::optional<FieldSemantic> match_field_semantic(std::string_view name);
// match_field_semantic, then any shorter inner run of words.
std::optional<FieldSemantic> guess_field_semantic(std::string_view name);

// True for the aliases accepted only as a whole name.
bool is_generic_semantic_word(std::string_view word);

}  // namespace korvell::model
