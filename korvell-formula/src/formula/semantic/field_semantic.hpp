// The twenty semantic kinds of business data and what a column label says
// about them. The record model has no label reader yet; this is the least the
// semantic kinds of fields and values need, with the kinds in their fixed
// order and the labels' aliases compared as normalised keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvell::formula {

enum class FieldSemantic : std::uint8_t {
  FirstName,
  LastName,
  FullName,
  EmailAddress,
  PhoneNumber,
  Company,
  Domain,
  Website,
  LinkedIn,
  CompanyLinkedIn,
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

// Letters and digits only, in full lower case: "Company LinkedIn URL" -> "companylinkedinurl".
std::string normalize_match_key(std::string_view text);
// Words split at non-alphanumerics and at camelCase: "firstName" -> first, name.
std::vector<std::string> split_name_words(std::string_view text);

// The kind a label names: its whole key, else the word runs ending at its last word.
std::optional<FieldSemantic> match_field_semantic(std::string_view label);
// A looser reading: match_field_semantic, else shorter runs of its words.
std::optional<FieldSemantic> guess_field_semantic(std::string_view label);

}  // namespace korvell::formula
