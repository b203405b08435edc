#include "formula/match_keys/cell_match_key.hpp"

#include <algorithm>
#include <vector>

#include "model/number_text.hpp"
#include "model/select_choices.hpp"
#include "model/unicode_text.hpp"
#include "model/validation/email_address.hpp"
#include "model/validation/url_normalization.hpp"
#include "platform/unicode/utf8.hpp"

namespace korvell::formula {
namespace {

model::UrlOptions linkedin_form() {
  model::UrlOptions options;
  options.linkedin_canonical = true;
  return options;
}

model::UrlOptions domain_form() {
  model::UrlOptions options;
  options.domain_only = true;
  return options;
}

// A result of the LinkedIn form on LinkedIn's bare host.
std::optional<std::string> linkedin_key(std::string_view text) {
  auto normalized = model::normalize_url(text, linkedin_form());
  if (!normalized) return std::nullopt;
  const std::string_view host = model::kLinkedinDomain;
  std::string_view view = *normalized;
  if (view == host || (view.starts_with(host) && view.size() > host.size() && view[host.size()] == '/')) {
    return normalized;
  }
  return std::nullopt;
}

std::optional<std::string> choice_key(const model::CellValue& value) {
  std::vector<std::string> names = model::cell_choice_names(value);
  if (names.empty()) return std::nullopt;
  std::sort(names.begin(), names.end());
  std::string key;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) key += ',';
    key += names[i];
  }
  return key;
}

std::string text_key_for_field(model::FieldTypeKind type, std::string_view text) {
  switch (type) {
    case model::FieldTypeKind::Url:
      if (auto key = linkedin_key(text)) return *key;
      if (auto key = model::normalize_url(text, domain_form())) return *key;
      return text_match_key(text);
    case model::FieldTypeKind::Email:
      if (auto key = email_match_key(text)) return *key;
      return text_match_key(text);
    default:
      if (auto key = email_match_key(text)) return *key;
      if (auto key = url_match_key(text)) return *key;
      return text_match_key(text);
  }
}

}  // namespace

std::optional<std::string> email_match_key(std::string_view text) {
  auto address = model::check_email(text);
  if (!address) return std::nullopt;
  return model::unicode_lower(*address);
}

std::optional<std::string> url_match_key(std::string_view text) {
  if (model::trim_unicode(text).find(' ') != std::string_view::npos) return std::nullopt;
  if (auto key = linkedin_key(text)) return key;
  return model::normalize_url(text, domain_form());
}

std::string text_match_key(std::string_view text) {
  std::string joined;
  bool pending_space = false;
  for (const auto& scalar : platform::unicode::Utf8Scalars(text)) {
    if (scalar.valid && model::is_unicode_white_space(scalar.value)) {
      pending_space = true;
      continue;
    }
    if (pending_space && !joined.empty()) joined += ' ';
    pending_space = false;
    joined.append(text.substr(scalar.offset, scalar.length));
  }
  return model::unicode_lower(joined);
}

std::optional<std::string> cell_match_key(model::FieldTypeKind type, const model::CellValue& value) {
  if (value.is_null()) return std::nullopt;
  if (const auto* text = value.if_text(); text != nullptr && model::trim_unicode(*text).empty()) return std::nullopt;
  if (type == model::FieldTypeKind::SingleSelect || type == model::FieldTypeKind::MultiSelect) {
    return choice_key(value);
  }
  switch (value.kind()) {
    case model::CellKind::Number:
      return model::number_to_shortest_text(value.as_number());
    case model::CellKind::Boolean:
      return std::string(value.as_boolean() ? "true" : "false");
    case model::CellKind::Date:
      return std::to_string(value.as_date());
    case model::CellKind::Json:
      return value.as_json();
    case model::CellKind::Text:
      return text_key_for_field(type, value.as_text());
    case model::CellKind::Null:
      break;
  }
  return std::nullopt;
}

}  // namespace korvell::formula
