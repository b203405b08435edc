// Duplicate rows already stored in a table: finding their groups by tiers the
// caller chooses, a preview, and their removal in one commit ("Remove
// duplicates") with an audit event. Of each group one row stays and its blank
// fields are filled from the rows that go. Groups touching a record that an
// enrichment run still holds are left out.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "storage/tables/rows/dedupe/dedupe_rules.hpp"

namespace korvell::storage {

struct DuplicateSample {
  std::string keep_record_id;
  std::vector<std::string> remove_record_ids;
  bool operator==(const DuplicateSample&) const = default;
};

struct DuplicatePreview {
  std::vector<DuplicateSample> samples;
  std::uint64_t group_count = 0;
  std::uint64_t rows_to_delete = 0;
  std::uint64_t survivors_to_fill = 0;
  std::uint64_t groups_skipped = 0;
};

struct DuplicateGroups {
  std::vector<DuplicateGroup> groups;
  std::uint64_t held_group_count = 0;
};

struct RemoveDuplicatesOutcome {
  std::string commit_id;
  std::uint64_t rows_deleted = 0;
  std::uint64_t survivors_filled = 0;
  std::uint64_t groups_skipped = 0;
};

inline constexpr std::size_t kDuplicatePreviewSamples = 5;

// None when a run covers the whole table; otherwise the records that local
// enrichment runs (planned, running, stopping) still have queued or
// dispatched.
Result<std::optional<std::set<std::string>>> enrichment_locked_records(WorkspaceStore& store,
                                                                       std::string_view table_id);
Result<DuplicateGroups> find_duplicate_groups(WorkspaceStore& store, std::string_view table_id, const DedupePlan& plan);
Result<DuplicatePreview> preview_duplicates(WorkspaceStore& store, std::string_view table_id, const DedupePlan& plan);
Result<RemoveDuplicatesOutcome> remove_duplicates(WorkspaceStore& store, std::string_view table_id,
                                                  const DedupePlan& plan, bool from_agent_tool);

}  // namespace korvell::storage
