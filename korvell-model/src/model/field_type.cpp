#include "model/field_type.hpp"

#include <array>
#include <string>
#include <unordered_set>

#include "model/date_time.hpp"
#include "model/enum_names.hpp"
#include "model/identifier.hpp"
#include "model/unicode_text.hpp"

namespace korvell::model {

namespace {

constexpr std::array<std::string_view, 12> kFieldTypeNames = {"Text",  "Number",  "Boolean",      "Date",
                                                              "Json",  "Formula", "Enrichment",   "Url",
                                                              "Email", "Phone",   "SingleSelect", "MultiSelect"};

constexpr std::size_t kMaxCurrencyBytes = 8;
constexpr std::uint8_t kMaxDecimals = 8;

// Control characters (C0, DEL and C1) and ASCII digits may not appear in a
// currency text; the UTF-8 text is walked by code point.
bool currency_is_valid(std::string_view currency) {
  if (currency.empty() || currency.size() > kMaxCurrencyBytes) return false;
  for (std::size_t i = 0; i < currency.size(); ++i) {
    auto b = static_cast<unsigned char>(currency[i]);
    if (b < 0x20 || b == 0x7f || (b >= '0' && b <= '9')) return false;
    // U+0080..U+009F are encoded as C2 80..C2 9F.
    if (b == 0xc2 && i + 1 < currency.size()) {
      auto n = static_cast<unsigned char>(currency[i + 1]);
      if (n >= 0x80 && n <= 0x9f) return false;
    }
  }
  return true;
}

ModelResult<void> validate_number_format(const NumberFormat& format) {
  if (format.currency && !currency_is_valid(*format.currency)) {
    return std::unexpected(ModelError::invalid_value("number format"));
  }
  if (format.decimals && *format.decimals > kMaxDecimals) {
    return std::unexpected(ModelError::invalid_value("number format"));
  }
  return {};
}

}  // namespace

const SelectConfig* FieldType::select_config() const {
  if (auto* s = get_if<SingleSelect>()) return &s->config;
  if (auto* m = get_if<MultiSelect>()) return &m->config;
  return nullptr;
}

SelectConfig* FieldType::select_config() {
  if (auto* s = get_if<SingleSelect>()) return &s->config;
  if (auto* m = get_if<MultiSelect>()) return &m->config;
  return nullptr;
}

std::string_view field_type_kind_name(FieldTypeKind kind) { return enum_name(kFieldTypeNames, kind); }
std::span<const std::string_view> field_type_kind_names() { return kFieldTypeNames; }
std::optional<FieldTypeKind> field_type_kind_from_name(std::string_view name) {
  return enum_from_name<FieldTypeKind>(kFieldTypeNames, name);
}

ModelResult<void> validate_field_type(const FieldType& type) {
  if (const SelectConfig* config = type.select_config()) {
    return validate_select_choices(config->choices);
  }
  if (auto* d = type.get_if<FieldType::Date>()) return validate_time_zone(d->options.time_zone);
  if (auto* n = type.get_if<FieldType::Number>()) return validate_number_format(n->format);
  return {};
}

ModelResult<void> validate_select_choices(std::span<const SelectChoice> choices) {
  if (choices.size() > kMaxSelectChoices) {
    return std::unexpected(ModelError::invalid_value("select choices"));
  }
  std::unordered_set<std::string_view> ids;
  std::unordered_set<std::string> names;
  ids.reserve(choices.size());
  names.reserve(choices.size());
  std::size_t total_name_bytes = 0;
  for (const SelectChoice& choice : choices) {
    bool ok = is_valid_identifier(choice.id) && !choice.name.empty() &&
              trim_unicode(choice.name).size() == choice.name.size() && choice.name.size() <= kMaxChoiceNameBytes &&
              ids.insert(choice.id).second && names.insert(unicode_lower(trim_unicode(choice.name))).second;
    if (ok) {
      total_name_bytes += choice.name.size();
      ok = total_name_bytes <= kMaxChoiceNamesTotalBytes;
    }
    if (!ok) return std::unexpected(ModelError::invalid_value("select choice"));
  }
  return {};
}

ModelResult<void> validate_time_zone(const std::optional<std::string>& time_zone) {
  if (time_zone && find_time_zone(*time_zone) == nullptr) {
    return std::unexpected(ModelError::invalid_value("time zone"));
  }
  return {};
}

}  // namespace korvell::model
