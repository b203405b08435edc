#include "model/field_semantics/mod.hpp"

#include <array>

#include "platform/unicode/ascii_case.hpp"
#include "platform/unicode/case_mapping.hpp"
#include "platform/unicode/properties.hpp"
#include "platform/unicode/utf8.hpp"

namespace korvell::model {

namespace unicode = platform::unicode;

namespace {

struct SemanticEntry {
  std::string_view label;
  std::span<const std::string_view> aliases;
};

constexpr std::string_view kFirstName[] = {"firstname", "first", "givenname", "fname", "forename"};
constexpr std::string_view kLastName[] = {"lastname", "last", "surname", "familyname", "lname"};
constexpr std::string_view kPersonName[] = {"fullname", "name",    "contactname", "personname",
                                            "person",   "contact", "leadname"};
constexpr std::string_view kEmail[] = {"email",         "emailaddress", "workemail", "businessemail",
                                       "personalemail", "primaryemail", "mail",      "email1"};
constexpr std::string_view kPhone[] = {"phone",     "phonenumber", "mobile",    "mobilephone", "cell",
                                       "cellphone", "workphone",   "telephone", "directphone", "tel"};
constexpr std::string_view kCompanyName[] = {"company",      "companyname", "organization", "organizationname",
                                             "organisation", "org",         "employer",     "account",
                                             "accountname",  "business",    "businessname", "empresa"};
constexpr std::string_view kDomain[] = {"domain", "companydomain", "websitedomain", "emaildomain", "rootdomain"};
constexpr std::string_view kUrl[] = {"website", "companywebsite", "websiteurl", "url",
                                     "web",     "homepage",       "site",       "companyurl"};
constexpr std::string_view kLinkedinUrl[] = {"linkedin",           "linkedinurl",    "linkedinprofile",
                                             "linkedinprofileurl", "personlinkedin", "personlinkedinurl",
                                             "liprofile",          "linkedinbio",    "profileurl"};
constexpr std::string_view kCompanyLinkedinUrl[] = {"companylinkedin", "companylinkedinurl", "linkedincompanyurl",
                                                    "linkedincompany"};
constexpr std::string_view kJobTitle[] = {"jobtitle", "title",       "position",   "role",
                                          "jobrole",  "designation", "occupation", "cargo"};
constexpr std::string_view kSeniority[] = {"seniority", "level", "senioritylevel"};
constexpr std::string_view kDepartment[] = {"department", "function", "jobfunction", "team"};
constexpr std::string_view kIndustry[] = {"industry", "sector", "vertical", "companyindustry"};
constexpr std::string_view kHeadcount[] = {"headcount",         "employees",    "employeecount", "companyheadcount",
                                           "numberofemployees", "numemployees", "companysize",   "size"};
constexpr std::string_view kCity[] = {"city", "town", "locality", "municipio", "ciudad", "cidade"};
constexpr std::string_view kState[] = {"state", "stateregion", "province", "region", "estado"};
constexpr std::string_view kCountry[] = {"country",     "countryregion", "countrycode", "nation",
                                         "pa\xC3\xADs", "pais",          "land"};
constexpr std::string_view kLocation[] = {"location", "address", "geo", "hq", "headquarters", "place"};
constexpr std::string_view kZip[] = {"zip", "zipcode", "postalcode", "postcode", "postal"};

const std::array<SemanticEntry, 20> kSemantics = {{
    {"first name", kFirstName},
    {"last name", kLastName},
    {"person name", kPersonName},
    {"email", kEmail},
    {"phone", kPhone},
    {"company name", kCompanyName},
    {"domain", kDomain},
    {"url", kUrl},
    {"linkedin url", kLinkedinUrl},
    {"company linkedin url", kCompanyLinkedinUrl},
    {"job title", kJobTitle},
    {"seniority", kSeniority},
    {"department", kDepartment},
    {"industry", kIndustry},
    {"headcount", kHeadcount},
    {"city", kCity},
    {"state", kState},
    {"country", kCountry},
    {"location", kLocation},
    {"zip", kZip},
}};

constexpr std::array<std::string_view, 7> kGenericWords = {"url", "web", "name", "size", "site", "level", "place"};

std::optional<FieldSemantic> semantic_of_alias(std::string_view key) {
  for (std::size_t i = 0; i < kSemantics.size(); ++i) {
    for (auto alias : kSemantics[i].aliases) {
      if (alias == key) return static_cast<FieldSemantic>(i);
    }
  }
  return std::nullopt;
}

bool is_alphanumeric(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  return unicode::is_alphabetic(c) || unicode::is_numeric(c);
}

void append_lower(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(unicode::ascii_lower_char(static_cast<char>(c)));
    return;
  }
  std::string one;
  unicode::append_utf8(one, c);
  out += unicode::to_lower(one);
}

std::string join(const std::vector<std::string>& words, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) out += words[i];
  return out;
}

}  // namespace

std::string_view field_semantic_label(FieldSemantic semantic) {
  return kSemantics[static_cast<std::size_t>(semantic)].label;
}

std::span<const std::string_view> field_semantic_aliases(FieldSemantic semantic) {
  return kSemantics[static_cast<std::size_t>(semantic)].aliases;
}

bool is_generic_semantic_word(std::string_view word) {
  for (auto generic : kGenericWords) {
    if (generic == word) return true;
  }
  return false;
}

std::string normalize_match_key(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const auto& s : unicode::Utf8Scalars(text)) {
    if (s.valid && is_alphanumeric(s.value)) append_lower(out, s.value);
  }
  return out;
}

std::vector<std::string> split_name_words(std::string_view text) {
  std::vector<std::string> words;
  std::string current;
  bool after_lower_or_digit = false;
  auto flush = [&] {
    if (!current.empty()) words.push_back(std::move(current));
    current.clear();
  };
  for (const auto& s : unicode::Utf8Scalars(text)) {
    const char32_t c = s.value;
    if (!s.valid || !is_alphanumeric(c)) {
      flush();
      after_lower_or_digit = false;
      continue;
    }
    const bool upper = c < 0x80 ? (c >= 'A' && c <= 'Z') : (c > 0xBF && unicode::is_uppercase(c));
    if (upper && after_lower_or_digit) flush();
    append_lower(current, c);
    const bool lower = c < 0x80 ? (c >= 'a' && c <= 'z') : unicode::is_lowercase(c);
    after_lower_or_digit = lower || (c >= '0' && c <= '9');
  }
  flush();
  return words;
}

std::optional<FieldSemantic> match_field_semantic(std::string_view name) {
  if (auto whole = semantic_of_alias(normalize_match_key(name))) return whole;
  const auto words = split_name_words(name);
  for (std::size_t start = 0; start < words.size(); ++start) {
    const auto run = join(words, start, words.size());
    if (auto kind = semantic_of_alias(run)) {
      if (start > 0 && is_generic_semantic_word(run)) return std::nullopt;
      return kind;
    }
  }
  return std::nullopt;
}

std::optional<FieldSemantic> guess_field_semantic(std::string_view name) {
  if (auto matched = match_field_semantic(name)) return matched;
  const auto words = split_name_words(name);
  const std::size_t n = words.size();
  if (n < 2) return std::nullopt;
  for (std::size_t length = n - 1; length >= 1; --length) {
    for (std::size_t start = n - length + 1; start-- > 0;) {
      const auto run = join(words, start, start + length);
      if (is_generic_semantic_word(run)) continue;
      if (auto kind = semantic_of_alias(run)) return kind;
    }
  }
  return std::nullopt;
}

}  // namespace korvell::model
