#include "storage/tables/dedupe/dedupe_rules.hpp"

#include <algorithm>
#include <numeric>
#include <set>

#include "json/read.hpp"
#include "model/labels.hpp"
#include "model/number_text.hpp"
#include "model/select_choices.hpp"
#include "model/unicode_text.hpp"
#include "validation/email_address.hpp"
#include "validation/url_normalization.hpp"

namespace korvell::storage {

using model::CellValue;
using model::FieldTypeKind;

namespace {

std::string lower_words(std::string_view text) {
  std::string out;
  std::string word;
  auto flush = [&] {
    if (word.empty()) return;
    if (!out.empty()) out += ' ';
    out += word;
    word.clear();
  };
  std::string lower = model::unicode_lower(text);
  for (char c : lower) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
      flush();
    } else {
      word += c;
    }
  }
  flush();
  return out;
}

std::optional<std::string> email_key(std::string_view text) {
  auto email = model::check_email(text);
  if (!email) return std::nullopt;
  return model::unicode_lower(*email);
}

std::optional<std::string> text_key(const model::FieldType& type, std::string_view raw) {
  std::string_view text = model::trim_unicode(raw);
  if (type.kind() == FieldTypeKind::Url) {
    if (auto key = model::linkedin_profile_key(text)) return key;
    const auto* url = type.get_if<model::FieldType::Url>();
    if (auto key = model::normalize_url(text, url ? url->options : model::UrlOptions{})) return key;
    return lower_words(text);
  }
  if (type.kind() == FieldTypeKind::Email) {
    if (auto key = email_key(text)) return key;
    return lower_words(text);
  }
  if (auto key = email_key(text)) return key;
  if (!model::contains_unicode_white_space(text)) {
    if (auto key = model::linkedin_profile_key(text)) return key;
    if (auto key = model::normalize_url(text, model::UrlOptions{})) return key;
  }
  return lower_words(text);
}

std::optional<std::string> select_key(const model::FieldType& type, const CellValue& value) {
  const auto* config = type.select_config();
  if (config == nullptr) return std::nullopt;
  std::vector<std::string> names;
  for (const auto& id : model::cell_choice_names(value)) {
    if (auto name = model::choice_name_for_id(config->choices, id)) names.push_back(*name);
  }
  if (names.empty()) return std::nullopt;
  std::sort(names.begin(), names.end());
  std::string key;
  for (const auto& n : names) {
    if (!key.empty()) key += ',';
    key += n;
  }
  return key;
}

// Union-find over row indexes.
std::size_t find_root(std::vector<std::size_t>& parent, std::size_t i) {
  while (parent[i] != i) {
    parent[i] = parent[parent[i]];
    i = parent[i];
  }
  return i;
}

}  // namespace

bool is_blank_cell(const CellValue& value) {
  if (value.is_null()) return true;
  if (const auto* text = value.if_text()) return model::trim_unicode(*text).empty();
  return false;
}

std::optional<std::string> cell_match_key(const model::FieldType& type, const CellValue& value) {
  if (is_blank_cell(value)) return std::nullopt;
  if (type.is_select()) return select_key(type, value);
  switch (value.kind()) {
    case model::CellKind::Null: return std::nullopt;
    case model::CellKind::Number: return model::number_to_shortest_text(value.as_number());
    case model::CellKind::Boolean: return std::string(value.as_boolean() ? "true" : "false");
    case model::CellKind::Date: return std::to_string(value.as_date());
    case model::CellKind::Json: return value.as_json();
    case model::CellKind::Text: {
      auto key = text_key(type, value.as_text());
      if (key && key->empty()) return std::nullopt;
      return key;
    }
  }
  return std::nullopt;
}

FieldTypeMap stored_field_types(const std::vector<FieldDef>& fields) {
  FieldTypeMap types;
  for (const auto& f : fields) {
    if (f.type.kind() != FieldTypeKind::Formula) types.emplace(f.id, f.type);
  }
  return types;
}

std::optional<DedupePlan> active_dedupe_plan(const model::TableDedupe& spec, const FieldTypeMap& stored) {
  if (!spec.enabled) return std::nullopt;
  DedupePlan plan{{}, spec.keep_newest};
  for (const auto& tier : spec.tiers) {
    bool resolves = !tier.empty() && std::all_of(tier.begin(), tier.end(), [&](const std::string& id) {
      return stored.contains(id);
    });
    if (resolves) plan.tiers.push_back(tier);
  }
  if (plan.tiers.empty()) return std::nullopt;
  return plan;
}

std::vector<std::string> dedupe_record_keys(const CellMap& values, const FieldTypeMap& stored,
                                            const std::vector<std::vector<std::string>>& tiers) {
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < tiers.size(); ++i) {
    std::string key = std::to_string(i);
    bool complete = true;
    for (const auto& field_id : tiers[i]) {
      auto type = stored.find(field_id);
      auto value = values.find(field_id);
      if (type == stored.end() || value == values.end()) {
        complete = false;
        break;
      }
      auto canonical = cell_match_key(type->second, value->second);
      if (!canonical) {
        complete = false;
        break;
      }
      key += kKeySeparator;
      key += *canonical;
    }
    if (complete) keys.push_back(std::move(key));
  }
  return keys;
}

IncomingDecision decide_incoming_duplicates(const std::map<std::string, std::vector<std::string>>& stored_by_key,
                                            const std::vector<std::vector<std::string>>& row_keys,
                                            bool keep_newest) {
  IncomingDecision decision;
  std::map<std::string, std::size_t> claims;
  std::set<std::size_t> skipped;
  if (!keep_newest) {
    for (std::size_t row = 0; row < row_keys.size(); ++row) {
      std::optional<DuplicateOf> match;
      for (const auto& key : row_keys[row]) {
        if (auto stored = stored_by_key.find(key); stored != stored_by_key.end() && !stored->second.empty()) {
          match = DuplicateOf{DuplicateOf::ExistingRecord{stored->second.front()}};
          break;
        }
        if (auto claim = claims.find(key); claim != claims.end()) {
          match = DuplicateOf{DuplicateOf::IncomingRow{claim->second}};
          break;
        }
      }
      if (match) {
        skipped.insert(row);
        decision.row_matches.emplace(row, *match);
        continue;
      }
      for (const auto& key : row_keys[row]) claims.emplace(key, row);
    }
  } else {
    std::set<std::string> deleted;
    for (std::size_t row = 0; row < row_keys.size(); ++row) {
      for (const auto& key : row_keys[row]) {
        if (auto stored = stored_by_key.find(key); stored != stored_by_key.end()) {
          for (const auto& record_id : stored->second) {
            if (deleted.insert(record_id).second) decision.deleted_record_ids.push_back(record_id);
          }
          if (!stored->second.empty() && !decision.row_matches.contains(row)) {
            decision.row_matches.emplace(row, DuplicateOf{DuplicateOf::ExistingRecord{stored->second.front()}});
          }
        }
        if (auto claim = claims.find(key); claim != claims.end() && claim->second != row) {
          skipped.insert(claim->second);
          decision.row_matches.insert_or_assign(claim->second, DuplicateOf{DuplicateOf::IncomingRow{row}});
        }
      }
      for (const auto& key : row_keys[row]) claims.insert_or_assign(key, row);
    }
  }
  decision.skipped_rows.assign(skipped.begin(), skipped.end());
  return decision;
}

Result<std::vector<DuplicateGroup>> dedupe(const std::vector<ScanRow>& rows, const FieldTypeMap& stored,
                                           const DedupePlan& plan) {
  if (plan.tiers.empty() || plan.tiers.size() > kMaxDedupeTiers) return invalid_value("dedupe keys");
  for (const auto& tier : plan.tiers) {
    if (tier.empty() || tier.size() > kMaxDedupeTierFields) return invalid_value("dedupe keys");
    for (const auto& id : tier) {
      if (!stored.contains(id)) return invalid_value("dedupe keys");
    }
  }
  std::vector<std::size_t> parent(rows.size());
  std::iota(parent.begin(), parent.end(), 0);
  std::map<std::string, std::size_t> first_with_key;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    for (const auto& key : dedupe_record_keys(rows[i].values, stored, plan.tiers)) {
      auto [it, fresh] = first_with_key.emplace(key, i);
      if (!fresh) parent[find_root(parent, i)] = find_root(parent, it->second);
    }
  }
  std::map<std::size_t, std::vector<std::size_t>> members;
  for (std::size_t i = 0; i < rows.size(); ++i) members[find_root(parent, i)].push_back(i);

  std::vector<DuplicateGroup> groups;
  for (auto& [root, indexes] : members) {
    if (indexes.size() < 2) continue;
    std::sort(indexes.begin(), indexes.end(), [&](std::size_t a, std::size_t b) {
      const auto& ra = rows[a];
      const auto& rb = rows[b];
      if (ra.created_at_utc_ms != rb.created_at_utc_ms) {
        return plan.keep_newest ? ra.created_at_utc_ms > rb.created_at_utc_ms
                                : ra.created_at_utc_ms < rb.created_at_utc_ms;
      }
      return ra.record_id < rb.record_id;
    });
    DuplicateGroup group;
    const ScanRow& kept = rows[indexes.front()];
    group.keep_record_id = kept.record_id;
    for (std::size_t k = 1; k < indexes.size(); ++k) {
      const ScanRow& removed = rows[indexes[k]];
      group.remove_record_ids.push_back(removed.record_id);
      for (const auto& [field_id, value] : removed.values) {
        if (is_blank_cell(value) || group.fill.contains(field_id)) continue;
        auto own = kept.values.find(field_id);
        if (own == kept.values.end() || is_blank_cell(own->second)) group.fill.emplace(field_id, value);
      }
    }
    groups.push_back(std::move(group));
  }
  std::sort(groups.begin(), groups.end(),
            [](const DuplicateGroup& a, const DuplicateGroup& b) { return a.keep_record_id < b.keep_record_id; });
  return groups;
}

}  // namespace korvell::storage
