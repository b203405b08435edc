// Listing a workspace's history page by page: "primary" commits (and
// "minor" ones when asked), newest written first by default or sorted by
// the first table's name, the actor or the action type, narrowed by a
// filter, continued after the last commit of the previous page.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "storage/history/commit_record.hpp"
#include "storage/database/storage_result.hpp"

namespace korvell::storage {

class WorkspaceStore;

enum class CommitActionType : std::uint8_t { Enrichment, TableSchema, Rows, Views, Imports, Restore, Fork };
std::string_view commit_action_type_name(CommitActionType type);

enum class CommitDimension : std::uint8_t { Actor, ActionType, Provider, Table, Surface };

struct CommitCondition {
  CommitDimension dimension = CommitDimension::Actor;
  std::vector<std::string> values;
  bool negated = false;
};

enum class CommitSortKey : std::uint8_t { AppendOrder, TableName, Actor, ActionType };

struct CommitFilter {
  std::optional<std::int64_t> since_utc_ms;
  std::optional<std::int64_t> until_utc_ms;
  std::vector<CommitKind> kinds;
  std::vector<std::string> actors;
  std::vector<std::string> tables;
  std::vector<std::string> providers;
  std::vector<CommitActionType> action_types;
  std::vector<CommitSource::Kind> sources;
  std::string search;
  std::vector<CommitCondition> conditions;
  bool ascending = false;
  CommitSortKey sort = CommitSortKey::AppendOrder;
  bool include_minor = false;
};

struct CommitListItem {
  std::string id;
  std::string short_id;
  std::string message;
  CommitKind kind = CommitKind::ManualEditBatch;
  CommitScope scope;
  CommitSummaryRecord summary;
  std::int64_t created_at_utc_ms = 0;
  std::string actor_id;
  CommitSource source;
};

struct CommitPage {
  std::vector<CommitListItem> items;
  std::optional<std::string> next_cursor;
  std::uint64_t limit = 0;
  bool has_more = false;
};

// A filter within its limits, its search text trimmed; reads nothing.
Result<CommitFilter> parse_commit_filter(CommitFilter filter);

using SqlParameter = std::variant<std::string, std::int64_t>;
// The CASE expression grouping m.kind, m.provider_id and c.message.
const std::string& commit_action_type_sql();
// Appends " WHERE ..." over commits c left-joined with commit_list_metadata m.
void append_commit_filter_sql(std::string& sql, std::vector<SqlParameter>& parameters, std::string_view workspace_id,
                              const CommitFilter& filter);

Result<CommitPage> query_commits(WorkspaceStore& store, std::string_view workspace_id, std::uint64_t limit,
                                 const std::optional<std::string>& cursor, CommitFilter filter);

}  // namespace korvell::storage
