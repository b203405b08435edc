// The stored forms of a commit's kind, scope and summary, the durability tier
// derived from them, and commit short ids.
//
//   kind_json:    a JSON string, one of the 15 kind texts ("manual_edit_batch" ...)
//   scope_json:   {"table_ids":[..],"field_ids":[..],"record_sample_ids":[..],
//                  "job_id":<text|null>,"provider_id":<text|null>}  (compact, this order,
//                  absent optional members written as null)
//   summary_json: an object with the counters rows_added, rows_updated,
//                  rows_deleted, fields_added, fields_updated, cells_updated and
//                  external_calls (further members belong to the version history)
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/database/storage_result.hpp"

namespace korvell::storage {

enum class CommitKind : std::uint8_t {
  ManualEditBatch,
  TableCreated,
  TableRenamed,
  TableDeleted,
  FieldAdded,
  FieldRenamed,
  FieldDeleted,
  ViewChanged,
  ImportApplied,
  ListImportApplied,
  ProviderResultsApplied,
  SyncApplied,
  LocalUndo,
  FieldTypeChanged,
  RevertedToVersion,
};

std::string_view commit_kind_text(CommitKind kind);
std::optional<CommitKind> parse_commit_kind_text(std::string_view text);
// The kind's text as a JSON string.
std::string commit_kind_json(CommitKind kind);
// StorageFailed when the text is not the JSON string of a kind.
Result<CommitKind> decode_commit_kind(std::string_view kind_json);

struct CommitScope {
  std::vector<std::string> table_ids;
  std::vector<std::string> field_ids;
  std::vector<std::string> record_sample_ids;
  std::optional<std::string> job_id;
  std::optional<std::string> provider_id;
  bool operator==(const CommitScope&) const = default;
};

std::string commit_scope_json(const CommitScope& scope);
// A compact JSON array of strings.
std::string json_string_array(const std::vector<std::string>& items);
Result<CommitScope> decode_commit_scope(std::string_view scope_json);

struct CommitSummary {
  std::uint64_t rows_added = 0;
  std::uint64_t rows_updated = 0;
  std::uint64_t rows_deleted = 0;
  std::uint64_t fields_added = 0;
  std::uint64_t fields_updated = 0;
  std::uint64_t cells_updated = 0;
  std::uint64_t external_calls = 0;
};

Result<CommitSummary> decode_commit_summary(std::string_view summary_json);

enum class DurabilityTier : std::uint8_t { Primary, Minor, Machinery, Ephemeral };

std::string_view durability_tier_text(DurabilityTier tier);
DurabilityTier commit_durability_tier(CommitKind kind, std::string_view message, const CommitSummary& summary);

// Short ids: 7 characters of this alphabet, unique per workspace.
inline constexpr std::string_view kShortIdAlphabet = "0123456789abcdefghjkmnpqrstvwxyz";
inline constexpr std::size_t kShortIdLength = 7;

// Made from the commit id alone (SHA-256, byte i mod 32), so every device
// gives an old commit the same short id.
std::string derived_commit_short_id(std::string_view commit_id);
// From 8 system random bytes; the program stops when the system has none.
std::string new_commit_short_id();

}  // namespace korvell::storage
