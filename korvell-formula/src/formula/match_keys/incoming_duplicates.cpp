#include "formula/match_keys/incoming_duplicates.hpp"

#include <algorithm>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace korvell::formula {

IncomingDedupePlan plan_incoming_duplicates(
    const std::map<std::string, std::vector<std::string>, std::less<>>& stored_matches,
    std::span<const std::vector<std::string>> row_keys, bool keep_newest) {
  IncomingDedupePlan plan;
  std::unordered_map<std::string_view, std::size_t> registered;
  std::set<std::size_t> dropped;
  std::unordered_set<std::string_view> replaced;

  auto stored_ids = [&](std::string_view key) -> const std::vector<std::string>* {
    auto it = stored_matches.find(key);
    return it == stored_matches.end() || it->second.empty() ? nullptr : &it->second;
  };
  auto register_row = [&](std::size_t position) {
    for (const auto& key : row_keys[position]) registered[key] = position;
  };

  for (std::size_t position = 0; position < row_keys.size(); ++position) {
    const auto& keys = row_keys[position];
    if (keys.empty()) continue;
    if (!keep_newest) {
      std::optional<DuplicateTarget> target;
      for (const auto& key : keys) {
        if (const auto* ids = stored_ids(key)) {
          target = StoredDuplicate{ids->front()};
          break;
        }
      }
      if (!target) {
        for (const auto& key : keys) {
          if (auto it = registered.find(key); it != registered.end()) {
            target = IncomingDuplicate{it->second};
            break;
          }
        }
      }
      if (target) {
        dropped.insert(position);
        plan.duplicate_of[position] = *target;
      } else {
        register_row(position);
      }
      continue;
    }
    for (const auto& key : keys) {
      if (const auto* ids = stored_ids(key)) {
        for (const auto& id : *ids) {
          plan.duplicate_of.try_emplace(position, StoredDuplicate{id});
          if (replaced.insert(id).second) plan.records_to_replace.push_back(id);
        }
      }
      if (auto it = registered.find(key); it != registered.end() && it->second != position) {
        dropped.insert(it->second);
        plan.duplicate_of[it->second] = IncomingDuplicate{position};
      }
    }
    register_row(position);
  }
  plan.rows_to_drop.assign(dropped.begin(), dropped.end());
  return plan;
}

}  // namespace korvell::formula
