#include "formula/match_keys/dedupe.hpp"

#include <algorithm>
#include <numeric>
#include <unordered_map>

#include "formula/match_keys/cell_match_key.hpp"
#include "model/identifier.hpp"
#include "model/unicode_text.hpp"

namespace korvell::formula {
namespace {

bool tier_counts_valid(std::span<const DedupeTier> tiers) {
  if (tiers.empty() || tiers.size() > kMaxDedupeTiers) return false;
  return std::all_of(tiers.begin(), tiers.end(),
                     [](const DedupeTier& tier) { return !tier.empty() && tier.size() <= kMaxDedupeTierFields; });
}

bool is_blank_for_fill(const model::CellValue& value) {
  if (value.is_null()) return true;
  if (const auto* text = value.if_text()) return model::trim_unicode(*text).empty();
  return false;
}

// Disjoint sets over record positions, with path halving.
class RecordSets {
 public:
  explicit RecordSets(std::size_t count) : parent_(count) { std::iota(parent_.begin(), parent_.end(), 0); }
  std::size_t find(std::size_t x) {
    while (parent_[x] != x) {
      parent_[x] = parent_[parent_[x]];
      x = parent_[x];
    }
    return x;
  }
  void merge_into(std::size_t record, std::size_t other) {
    const std::size_t a = find(record);
    const std::size_t b = find(other);
    if (a != b) parent_[a] = b;
  }

 private:
  std::vector<std::size_t> parent_;
};

}  // namespace

model::ModelResult<void> validate_dedupe_tiers(std::span<const DedupeTier> tiers) {
  if (!tier_counts_valid(tiers)) return std::unexpected(model::ModelError::invalid_value("dedupe keys"));
  for (const auto& tier : tiers) {
    for (const auto& id : tier) {
      if (!model::is_valid_identifier(id)) return std::unexpected(model::ModelError::invalid_value("field"));
    }
  }
  return {};
}

std::optional<DedupeSpec> active_dedupe_spec(const TableDedupe& setting, const DedupeFieldMap& fields) {
  if (!setting.enabled) return std::nullopt;
  DedupeSpec spec;
  spec.keep_newest = setting.keep_newest;
  for (const auto& tier : setting.tiers) {
    const bool known =
        std::all_of(tier.begin(), tier.end(), [&](const std::string& id) { return fields.contains(id); });
    if (known) spec.tiers.push_back(tier);
  }
  return spec;
}

std::vector<std::string> dedupe_keys_for_record(const std::map<std::string, model::CellValue, std::less<>>& values,
                                                const DedupeFieldMap& fields, std::span<const DedupeTier> tiers) {
  std::vector<std::string> keys;
  for (std::size_t position = 0; position < tiers.size(); ++position) {
    std::string key = std::to_string(position);
    bool complete = true;
    for (const auto& id : tiers[position]) {
      auto field = fields.find(id);
      auto value = values.find(id);
      if (field == fields.end() || value == values.end()) {
        complete = false;
        break;
      }
      auto cell_key = cell_match_key(field->second, value->second);
      if (!cell_key) {
        complete = false;
        break;
      }
      key += kDedupeKeySeparator;
      key += *cell_key;
    }
    if (complete) keys.push_back(std::move(key));
  }
  return keys;
}

model::ModelResult<std::vector<DuplicateGroup>> dedupe(std::span<const DedupeRecord> records,
                                                       const DedupeFieldMap& fields, const DedupeSpec& spec) {
  if (!tier_counts_valid(spec.tiers)) return std::unexpected(model::ModelError::invalid_value("dedupe keys"));
  for (const auto& tier : spec.tiers) {
    for (const auto& id : tier) {
      if (!fields.contains(id)) return std::unexpected(model::ModelError::invalid_value("dedupe keys"));
    }
  }

  RecordSets sets(records.size());
  std::unordered_map<std::string, std::size_t> first_with_key;
  for (std::size_t i = 0; i < records.size(); ++i) {
    for (auto& key : dedupe_keys_for_record(records[i].values, fields, spec.tiers)) {
      auto [it, inserted] = first_with_key.try_emplace(std::move(key), i);
      if (!inserted) sets.merge_into(i, it->second);
    }
  }

  std::unordered_map<std::size_t, std::vector<std::size_t>> components;
  for (std::size_t i = 0; i < records.size(); ++i) components[sets.find(i)].push_back(i);

  std::vector<DuplicateGroup> groups;
  for (auto& [root, members] : components) {
    if (members.size() < 2) continue;
    std::stable_sort(members.begin(), members.end(), [&](std::size_t a, std::size_t b) {
      const auto& x = records[a];
      const auto& y = records[b];
      if (x.created_at_utc_ms != y.created_at_utc_ms) {
        return spec.keep_newest ? x.created_at_utc_ms > y.created_at_utc_ms : x.created_at_utc_ms < y.created_at_utc_ms;
      }
      return x.id < y.id;
    });
    const DedupeRecord& keep = records[members.front()];
    DuplicateGroup group;
    group.keep_id = keep.id;
    for (std::size_t m = 1; m < members.size(); ++m) {
      const DedupeRecord& other = records[members[m]];
      group.remove_ids.push_back(other.id);
      for (const auto& [field, value] : other.values) {
        if (is_blank_for_fill(value) || group.fills.contains(field)) continue;
        auto kept = keep.values.find(field);
        if (kept != keep.values.end() && !is_blank_for_fill(kept->second)) continue;
        group.fills.emplace(field, value);
      }
    }
    groups.push_back(std::move(group));
  }
  std::sort(groups.begin(), groups.end(),
            [](const DuplicateGroup& a, const DuplicateGroup& b) { return a.keep_id < b.keep_id; });
  return groups;
}

}  // namespace korvell::formula
