// Read-only views of one table for tools and runs: record counts per value
// of one field under a filter, the few given records that a view's filter
// matches, and every record of a table in order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/filter_spec.hpp"
#include "storage/records/record_reading.hpp"

namespace korvell::storage {

struct FieldGroupCounts {
  std::vector<std::pair<std::string, std::uint64_t>> buckets;
  std::uint64_t total_rows = 0;
  std::uint64_t populated_rows = 0;
  std::uint64_t blank_rows = 0;
  bool truncated = false;
};

inline constexpr std::size_t kMaxMatchingViewRecords = 100;
inline constexpr std::size_t kMaxCollectedRecords = 1'000'000;

// Text-like fields and JSON_LOOKUP formulas of text (or no) result type.
bool is_groupable_field(const FieldDef& field);
Result<FieldGroupCounts> field_group_counts(WorkspaceStore& store, std::string_view table_id, std::string_view field_id,
                                            const model::FilterSpec& filter, std::uint32_t bucket_limit);
// Without a view id the table's active view; ids in the table's order.
Result<std::vector<std::string>> records_matching_view(WorkspaceStore& store, std::string_view table_id,
                                                       const std::optional<std::string>& view_id,
                                                       const std::vector<std::string>& record_ids);
Result<std::vector<RecordRow>> collect_table_records(WorkspaceStore& store, std::string_view table_id);

}  // namespace korvell::storage
