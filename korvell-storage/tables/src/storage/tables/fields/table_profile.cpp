#include "storage/tables/fields/table_profile.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "formula/semantic/semantic_kinds.hpp"
#include "model/enrichment_config.hpp"
#include "model/json_document.hpp"
#include "model/number_text.hpp"
#include "model/select_choices.hpp"
#include "platform/unicode/properties.hpp"
#include "platform/unicode/text_length.hpp"
#include "platform/unicode/utf8.hpp"
#include "storage/database/ids.hpp"
#include "storage/tables/fields/column_commands.hpp"
#include "storage/tables/fields/json_column_shape.hpp"
#include "storage/tables/reads/record_window.hpp"

namespace korvell::storage {
namespace {

using model::FieldType;
using model::FieldTypeKind;
using K = model::FieldSemantic;

std::string type_text(const FieldType& type) {
  if (const auto* date = type.get_if<FieldType::Date>(); date != nullptr && date->options.include_time) {
    return "datetime";
  }
  return std::string(field_type_tag(type.kind()));
}

std::optional<K> value_rule(const std::vector<std::string>& values, std::optional<K> h, bool is_url) {
  std::array<std::size_t, 20> counts{};
  std::size_t m = 0;
  for (const auto& value : values) {
    std::string trimmed = trim_text(value);
    if (trimmed.empty()) continue;
    ++m;
    for (K k : formula::value_semantic_kinds(trimmed)) ++counts[static_cast<std::size_t>(k)];
  }
  std::optional<K> v;
  std::size_t best = 0;
  for (std::size_t k = 0; k < counts.size(); ++k) {
    // Highest share first, ties by the lower kind number.
    if (counts[k] > best && static_cast<double>(counts[k]) / static_cast<double>(std::max<std::size_t>(m, 1)) >= 0.6) {
      best = counts[k];
      v = static_cast<K>(k);
    }
  }
  if (v) {
    if (!h) return v;
    if (*v == K::State || *v == K::Country) return (*h == K::State || *h == K::Country || *h == K::Location) ? h : v;
    if (*v == K::LinkedinUrl) return *h == K::CompanyLinkedinUrl ? K::CompanyLinkedinUrl : K::LinkedinUrl;
    return v;
  }
  if (!h) return is_url ? std::optional<K>(K::Url) : std::nullopt;
  if (!is_url) return h;
  return formula::is_address_like(*h) ? h : std::optional<K>(K::Url);
}

std::optional<K> field_kind(const FieldDef& field, const std::vector<std::string>& values) {
  const auto& type = field.type;
  if (type.is<FieldType::Json>() || type.is<FieldType::Enrichment>()) return std::nullopt;
  std::optional<K> h = model::match_field_semantic(field.label);
  switch (type.kind()) {
    case FieldTypeKind::Number:
      return (h == K::Headcount || h == K::Zip) ? h : std::nullopt;
    case FieldTypeKind::Email:
      return K::Email;
    case FieldTypeKind::Phone:
      return K::Phone;
    case FieldTypeKind::Url: {
      const auto& options = type.get_if<FieldType::Url>()->options;
      if (options.linkedin_canonical) return h == K::CompanyLinkedinUrl ? K::CompanyLinkedinUrl : K::LinkedinUrl;
      if (options.domain_only) return K::Domain;
      return value_rule(values, h, true);
    }
    case FieldTypeKind::Text:
    case FieldTypeKind::SingleSelect:
      return value_rule(values, h, false);
    default:
      return (h && formula::is_address_like(*h)) ? std::nullopt : h;
  }
}

bool holds_white_space(std::string_view text) {
  auto scalars = platform::unicode::decode_utf8(text, platform::unicode::InvalidUtf8::replace);
  if (!scalars) return false;
  return std::any_of(scalars->begin(), scalars->end(), [](char32_t c) { return platform::unicode::is_white_space(c); });
}

std::string mask_value(const std::string& value, std::optional<K> kind) {
  auto at = value.find('@');
  if (at != std::string::npos) {
    std::string_view after = std::string_view(value).substr(at + 1);
    if (kind == K::Email || after.empty() || !holds_white_space(after)) {
      std::string before(platform::unicode::truncate_chars(value.substr(0, at), 1));
      return shorten_text(before + "***@" + std::string(after), kSampleChars);
    }
  }
  if (kind == K::Phone) {
    std::string digits;
    for (char c : value) {
      if (c >= '0' && c <= '9') digits.push_back(c);
    }
    return "***" + digits.substr(digits.size() > 2 ? digits.size() - 2 : 0);
  }
  return shorten_text(value, kSampleChars);
}

FieldProfile profile_field(const FieldDef& field, const std::vector<RecordRow>& rows) {
  FieldProfile profile;
  profile.id = field.id;
  profile.label = field.label;
  profile.type = type_text(field.type);
  auto values = sampled_field_texts(rows, field);
  double share = static_cast<double>(values.size()) / static_cast<double>(std::max<std::size_t>(rows.size(), 1));
  profile.fill = std::round(share * 100.0) / 100.0;
  if (const auto* enrichment = field.type.get_if<FieldType::Enrichment>()) {
    const auto& config = *enrichment->config;
    profile.source = config.provider_id + "/" + config.method_id + " -> " + config.output_path;
  }
  if (field.type.is<FieldType::Json>() || field.type.is<FieldType::Enrichment>()) {
    auto shape = json_column_shape(field.id, rows);
    if (shape) {
      for (const auto& entry : *shape) {
        if (entry.type == "array" || entry.type == "object") continue;
        if (profile.paths.size() == kProfilePaths) break;
        profile.paths.push_back(entry.path);
      }
    }
  }
  profile.kind = field_kind(field, values);
  for (const auto& value : values) {
    if (profile.samples.size() == kProfileSamples) break;
    auto masked = mask_value(value, profile.kind);
    if (std::find(profile.samples.begin(), profile.samples.end(), masked) == profile.samples.end()) {
      profile.samples.push_back(std::move(masked));
    }
  }
  return profile;
}

}  // namespace

std::string shorten_text(std::string_view text, std::size_t n) {
  if (platform::unicode::char_count(text) <= n) return std::string(text);
  return std::string(platform::unicode::truncate_chars(text, n)) + "\xE2\x80\xA6";
}

std::vector<std::string> sampled_field_texts(const std::vector<RecordRow>& rows, const FieldDef& field) {
  std::vector<std::string> texts;
  const auto* select = field.type.select_config();
  for (const auto& row : rows) {
    auto cell = row.fields.find(field.id);
    if (cell == row.fields.end()) continue;
    const auto& value = cell->second;
    std::string text;
    if (const auto* t = value.if_text()) {
      text = *t;
      if (select && field.type.is<FieldType::SingleSelect>()) {
        text = model::choice_name_for_id(select->choices, *t).value_or(*t);
      }
    } else if (const auto* n = value.if_number()) {
      text = model::number_to_shortest_text(*n);
    } else if (const auto* b = value.if_boolean()) {
      text = *b ? "true" : "false";
    } else if (value.is_date()) {
      auto day = model::cell_to_json_value(value);
      if (day && day->is_string()) text = day->as_string();
    } else if (const auto* json = value.if_json()) {
      text = (select && field.type.is<FieldType::MultiSelect>())
                 ? model::choice_names_text(select->choices, value).value_or("")
                 : *json;
    } else {
      continue;
    }
    text = trim_text(text);
    if (!text.empty()) texts.push_back(std::move(text));
  }
  return texts;
}

Result<TableProfile> profile_table(WorkspaceStore& store, std::string_view table_id) {
  auto table = load_table_with_fields(store, table_id);
  if (!table) return std::unexpected(table.error());
  if (!*table) return invalid_value("table");
  std::vector<FieldDef> fields(
      (*table)->fields.begin(),
      (*table)->fields.begin() + static_cast<std::ptrdiff_t>(std::min(kProfileFields, (*table)->fields.size())));
  std::vector<std::string> ids;
  for (const auto& field : fields) ids.push_back(field.id);
  auto window =
      read_records_window(store, table_id, kProfileRows, RecordPage{RecordPage::First{}}, ids, (*table)->fields);
  if (!window) return std::unexpected(window.error());
  std::vector<RecordRow> rows;
  for (auto& record : window->records) rows.push_back(std::move(record.record));
  auto count = table_record_count(store, table_id);
  if (!count) return std::unexpected(count.error());
  TableProfile profile;
  profile.table_id = (*table)->id;
  profile.table_name = (*table)->name;
  profile.record_count = *count;
  profile.more_fields = (*table)->fields.size() - fields.size();
  for (const auto& field : fields) profile.fields.push_back(profile_field(field, rows));
  return profile;
}

}  // namespace korvell::storage
