#include "formula/semantic/field_semantic.hpp"

#include <array>
#include <utility>

#include "formula/functions/argument_text.hpp"
#include "unicode/properties.hpp"
#include "unicode/utf8.hpp"

namespace korvell::formula {
namespace {

using S = FieldSemantic;

struct Alias {
  std::string_view key;
  FieldSemantic kind;
};

constexpr Alias kAliases[] = {
    {"firstname", S::FirstName}, {"first", S::FirstName}, {"givenname", S::FirstName}, {"fname", S::FirstName},
    {"forename", S::FirstName}, {"lastname", S::LastName}, {"last", S::LastName}, {"surname", S::LastName},
    {"familyname", S::LastName}, {"lname", S::LastName}, {"fullname", S::FullName}, {"name", S::FullName},
    {"contactname", S::FullName}, {"personname", S::FullName}, {"person", S::FullName}, {"contact", S::FullName},
    {"leadname", S::FullName}, {"email", S::EmailAddress}, {"emailaddress", S::EmailAddress},
    {"workemail", S::EmailAddress}, {"businessemail", S::EmailAddress}, {"personalemail", S::EmailAddress},
    {"primaryemail", S::EmailAddress}, {"mail", S::EmailAddress}, {"email1", S::EmailAddress},
    {"phone", S::PhoneNumber}, {"phonenumber", S::PhoneNumber}, {"mobile", S::PhoneNumber},
    {"mobilephone", S::PhoneNumber}, {"cell", S::PhoneNumber}, {"cellphone", S::PhoneNumber},
    {"workphone", S::PhoneNumber}, {"telephone", S::PhoneNumber}, {"directphone", S::PhoneNumber},
    {"tel", S::PhoneNumber}, {"company", S::Company}, {"companyname", S::Company}, {"organization", S::Company},
    {"organizationname", S::Company}, {"organisation", S::Company}, {"org", S::Company}, {"employer", S::Company},
    {"account", S::Company}, {"accountname", S::Company}, {"business", S::Company}, {"businessname", S::Company},
    {"empresa", S::Company}, {"domain", S::Domain}, {"companydomain", S::Domain}, {"websitedomain", S::Domain},
    {"emaildomain", S::Domain}, {"rootdomain", S::Domain}, {"website", S::Website}, {"companywebsite", S::Website},
    {"websiteurl", S::Website}, {"url", S::Website}, {"web", S::Website}, {"homepage", S::Website},
    {"site", S::Website}, {"companyurl", S::Website}, {"linkedin", S::LinkedIn}, {"linkedinurl", S::LinkedIn},
    {"linkedinprofile", S::LinkedIn}, {"linkedinprofileurl", S::LinkedIn}, {"personlinkedin", S::LinkedIn},
    {"personlinkedinurl", S::LinkedIn}, {"liprofile", S::LinkedIn}, {"linkedinbio", S::LinkedIn},
    {"profileurl", S::LinkedIn}, {"companylinkedin", S::CompanyLinkedIn}, {"companylinkedinurl", S::CompanyLinkedIn},
    {"linkedincompanyurl", S::CompanyLinkedIn}, {"linkedincompany", S::CompanyLinkedIn}, {"jobtitle", S::JobTitle},
    {"title", S::JobTitle}, {"position", S::JobTitle}, {"role", S::JobTitle}, {"jobrole", S::JobTitle},
    {"designation", S::JobTitle}, {"occupation", S::JobTitle}, {"cargo", S::JobTitle}, {"seniority", S::Seniority},
    {"level", S::Seniority}, {"senioritylevel", S::Seniority}, {"department", S::Department},
    {"function", S::Department}, {"jobfunction", S::Department}, {"team", S::Department}, {"industry", S::Industry},
    {"sector", S::Industry}, {"vertical", S::Industry}, {"companyindustry", S::Industry}, {"headcount", S::Headcount},
    {"employees", S::Headcount}, {"employeecount", S::Headcount}, {"companyheadcount", S::Headcount},
    {"numberofemployees", S::Headcount}, {"numemployees", S::Headcount}, {"companysize", S::Headcount},
    {"size", S::Headcount}, {"city", S::City}, {"town", S::City}, {"locality", S::City}, {"municipio", S::City},
    {"ciudad", S::City}, {"cidade", S::City}, {"state", S::State}, {"stateregion", S::State},
    {"province", S::State}, {"region", S::State}, {"estado", S::State}, {"country", S::Country},
    {"countryregion", S::Country}, {"countrycode", S::Country}, {"nation", S::Country}, {"pa\u00eds", S::Country},
    {"pais", S::Country}, {"land", S::Country}, {"location", S::Location}, {"address", S::Location},
    {"geo", S::Location}, {"hq", S::Location}, {"headquarters", S::Location}, {"place", S::Location},
    {"zip", S::Zip}, {"zipcode", S::Zip}, {"postalcode", S::Zip}, {"postcode", S::Zip}, {"postal", S::Zip},
};

constexpr std::string_view kGenericWords[] = {"url", "web", "name", "size", "site", "level", "place"};

std::optional<FieldSemantic> alias_kind(std::string_view key) {
  for (const auto& alias : kAliases) {
    if (alias.key == key) return alias.kind;
  }
  return std::nullopt;
}

bool is_generic(std::string_view key) {
  for (auto word : kGenericWords) {
    if (word == key) return true;
  }
  return false;
}

bool is_alphanumeric(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  return platform::unicode::is_alphabetic(c) || platform::unicode::is_numeric(c);
}

std::string lowered_char(std::string_view text, const platform::unicode::Scalar& s) {
  return lower_text(text.substr(s.offset, s.length));
}

std::string join_run(const std::vector<std::string>& words, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) out += words[i];
  return out;
}

}  // namespace

std::string normalize_match_key(std::string_view text) {
  std::string out;
  for (const auto& s : platform::unicode::Utf8Scalars(text)) {
    if (s.valid && is_alphanumeric(s.value)) out += lowered_char(text, s);
  }
  return out;
}

std::vector<std::string> split_name_words(std::string_view text) {
  std::vector<std::string> words;
  std::string current;
  bool after_lower_or_digit = false;
  for (const auto& s : platform::unicode::Utf8Scalars(text)) {
    const char32_t c = s.value;
    if (!s.valid || !is_alphanumeric(c)) {
      if (!current.empty()) words.push_back(std::move(current));
      current.clear();
      after_lower_or_digit = false;
      continue;
    }
    const bool upper = (c >= 'A' && c <= 'Z') || (c > 0xBF && platform::unicode::is_uppercase(c));
    if (upper && after_lower_or_digit && !current.empty()) {
      words.push_back(std::move(current));
      current.clear();
    }
    current += lowered_char(text, s);
    after_lower_or_digit =
        (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || (c >= 0x80 && platform::unicode::is_lowercase(c));
  }
  if (!current.empty()) words.push_back(std::move(current));
  return words;
}

std::optional<FieldSemantic> match_field_semantic(std::string_view label) {
  if (auto kind = alias_kind(normalize_match_key(label))) return kind;
  const auto words = split_name_words(label);
  for (std::size_t start = 0; start < words.size(); ++start) {
    const std::string run = join_run(words, start, words.size());
    if (auto kind = alias_kind(run)) {
      if (start > 0 && is_generic(run)) return std::nullopt;
      return kind;
    }
  }
  return std::nullopt;
}

std::optional<FieldSemantic> guess_field_semantic(std::string_view label) {
  if (auto kind = match_field_semantic(label)) return kind;
  const auto words = split_name_words(label);
  if (words.size() < 2) return std::nullopt;
  for (std::size_t length = words.size() - 1; length >= 1; --length) {
    for (std::size_t start = words.size() - length + 1; start-- > 0;) {
      const std::string run = join_run(words, start, start + length);
      if (is_generic(run)) continue;
      if (auto kind = alias_kind(run)) return kind;
    }
  }
  return std::nullopt;
}

}  // namespace korvell::formula
