#include "formula/semantic/semantic_kinds.hpp"

#include "formula/functions/argument_text.hpp"
#include "formula/functions/cleanup_cores.hpp"
#include "model/unicode_text.hpp"
#include "model/validation/email_address.hpp"
#include "model/validation/url_normalization.hpp"
#include "platform/unicode/ascii_case.hpp"
#include "platform/unicode/properties.hpp"
#include "platform/unicode/utf8.hpp"

namespace korvell::formula {
namespace {

using S = model::FieldSemantic;
using model::FieldTypeKind;

bool is_phone_text(std::string_view text) {
  std::size_t digits = 0;
  bool separator = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == ' ' || c == '(' || c == '+' || c == '-') {
      separator = true;
    } else if (c != ')' && c != '.' && c != 'x') {
      return false;
    }
  }
  return separator && digits >= 7 && digits <= 15;
}

bool holds_letter(std::string_view text) {
  for (const auto& s : platform::unicode::Utf8Scalars(text)) {
    const char32_t c = s.value;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    if (c >= 0xAA && s.valid && platform::unicode::is_alphabetic(c)) return true;
  }
  return false;
}

// The text as a bare domain would be written: ASCII lower case, without
// leading "www." labels and trailing slashes.
std::string bare_domain_form(std::string_view text) {
  std::string out = platform::unicode::ascii_lower(text);
  std::string_view view = out;
  while (view.starts_with("www.")) view.remove_prefix(4);
  while (view.ends_with('/')) view.remove_suffix(1);
  return std::string(view);
}

}  // namespace

bool is_address_like(S kind) {
  return kind == S::Email || kind == S::Phone || kind == S::Domain || kind == S::Url || kind == S::LinkedinUrl ||
         kind == S::CompanyLinkedinUrl || kind == S::State || kind == S::Country;
}

std::optional<S> semantic_kind_of_field(const model::FieldDef& field) {
  const auto m = model::match_field_semantic(field.label);
  switch (field.type.kind()) {
    case FieldTypeKind::Formula:
      return std::nullopt;
    case FieldTypeKind::Text:
    case FieldTypeKind::SingleSelect:
      return m ? m : model::guess_field_semantic(field.label);
    case FieldTypeKind::Number:
      if (m == S::Headcount || m == S::Zip) return m;
      return model::guess_field_semantic(field.label);
    case FieldTypeKind::Url: {
      const auto& options = field.type.get_if<model::FieldType::Url>()->options;
      if (options.linkedin_canonical) return m == S::CompanyLinkedinUrl ? S::CompanyLinkedinUrl : S::LinkedinUrl;
      if (options.domain_only) return S::Domain;
      if (m && is_address_like(*m)) return m;
      return S::Url;
    }
    case FieldTypeKind::Email:
      return S::Email;
    case FieldTypeKind::Phone:
      return S::Phone;
    case FieldTypeKind::Boolean:
    case FieldTypeKind::Date:
    case FieldTypeKind::Json:
    case FieldTypeKind::Enrichment:
    case FieldTypeKind::MultiSelect:
      if (m && !is_address_like(*m)) return m;
      return model::guess_field_semantic(field.label);
  }
  return std::nullopt;
}

std::optional<std::string> field_of_semantic_kind(std::span<const model::FieldDef> fields, S wanted) {
  for (const auto& field : fields) {
    if (semantic_kind_of_field(field) == wanted) return field.id;
  }
  return std::nullopt;
}

std::vector<DedupeTier> suggest_dedupe_tiers(std::span<const model::FieldDef> fields) {
  auto name = field_of_semantic_kind(fields, S::PersonName);
  if (!name) name = field_of_semantic_kind(fields, S::CompanyName);
  std::vector<DedupeTier> tiers;
  if (auto email = field_of_semantic_kind(fields, S::Email)) tiers.push_back({*email});
  if (auto linkedin = field_of_semantic_kind(fields, S::LinkedinUrl)) tiers.push_back({*linkedin});
  if (auto domain = field_of_semantic_kind(fields, S::Domain); domain && name) tiers.push_back({*domain, *name});
  return tiers;
}

std::vector<S> value_semantic_kinds(std::string_view text) {
  if (text.size() > 512) return {};
  if (model::check_email(text)) return {S::Email};
  if (auto linkedin = linkedin_profile_url(text)) {
    return {linkedin->find("/company/") != std::string::npos ? S::CompanyLinkedinUrl : S::LinkedinUrl};
  }
  if (!model::contains_unicode_white_space(text) && text.find('.') != std::string_view::npos) {
    model::UrlOptions domain_only;
    domain_only.domain_only = true;
    if (auto domain = model::normalize_url(text, domain_only); domain && *domain == bare_domain_form(text)) {
      return {S::Domain};
    }
    if (model::normalize_url(text, model::UrlOptions{})) return {S::Url};
  }
  if (is_phone_text(text)) return {S::Phone};
  if (holds_letter(text)) {
    if (text.size() > 60) return {};
    std::vector<S> kinds;
    if (us_state_code(text)) kinds.push_back(S::State);
    if (country_code(text)) kinds.push_back(S::Country);
    return kinds;
  }
  return {};
}

}  // namespace korvell::formula
