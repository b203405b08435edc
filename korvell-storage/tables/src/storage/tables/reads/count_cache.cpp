#include "storage/tables/reads/count_cache.hpp"

#include <limits>

#include "contract/interface/filter_json.hpp"
#include "platform/unicode/trim.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/tables/reads/filtered_count.hpp"

namespace korvell::storage {
namespace {

std::size_t saturating_add(std::size_t a, std::size_t b) {
  return a > std::numeric_limits<std::size_t>::max() - b ? std::numeric_limits<std::size_t>::max() : a + b;
}

void clear(CountMemo& memo) {
  memo.counts.clear();
  memo.key_bytes = 0;
}

}  // namespace

std::size_t count_memo_entry_weight(std::string_view table_id, std::size_t filter_json_bytes) {
  std::size_t reserved = kCountMemoFilterReserve;
  while (reserved < filter_json_bytes) {
    reserved = reserved > std::numeric_limits<std::size_t>::max() / 2 ? filter_json_bytes : reserved * 2;
  }
  return saturating_add(table_id.size(), reserved);
}

Result<std::int64_t> cached_filtered_count(WorkspaceStore& store, std::string_view table_id,
                                           const model::FilterGroup& filter,
                                           std::optional<std::span<const FieldDef>> fields) {
  if (platform::unicode::trim(table_id).empty()) return fail(ModelError::empty_value("table"));
  std::pair<std::string, std::string> key{std::string(table_id),
                                          contract::filter_spec_to_json(model::FilterSpec{filter})};
  const std::int64_t stamp = store.connection().total_changes();
  {
    auto memo = store.count_memo();
    if (memo->cleared_at_total_changes != stamp) {
      clear(*memo);
      memo->cleared_at_total_changes = stamp;
    } else if (auto hit = memo->counts.find(key); hit != memo->counts.end()) {
      return static_cast<std::int64_t>(hit->second);
    }
  }
  auto count = count_filtered_records(store, table_id, filter, fields);
  if (!count) return count;
  const std::size_t weight = count_memo_entry_weight(key.first, key.second.size());
  if (weight > kCountMemoMaxWeight || *count < 0) return count;
  auto memo = store.count_memo();
  if (memo->counts.size() >= kCountMemoMaxEntries || saturating_add(memo->key_bytes, weight) > kCountMemoMaxWeight) {
    clear(*memo);
  }
  // A key already present is replaced and its weight counted once more; the
  // bound stays conservative.
  memo->key_bytes = saturating_add(memo->key_bytes, weight);
  memo->counts.insert_or_assign(std::move(key), static_cast<std::uint64_t>(*count));
  return count;
}

}  // namespace korvell::storage
