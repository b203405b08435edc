// Search of a table's cells for a text, case-insensitively, within chosen
// fields and the records that pass a view's filter; one page of hits in the
// records' rank order under the view's sort. The trigram index only narrows
// the cells looked at; every hit is confirmed by a LIKE test on the stored
// value, so the index never decides what matches. Values compare lower-cased
// by SQL LOWER (ASCII letters only), queries by full Unicode lower-casing.
// Large JSON texts (over 512 bytes, starting with '{' or '[', valid JSON)
// never match. Reads only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "model/filter_spec.hpp"
#include "model/sort_spec.hpp"
#include "storage/database/storage_result.hpp"
#include "storage/records/table_schema.hpp"

namespace korvell::storage {
class WorkspaceStore;
}

namespace korvell::storage::search {

inline constexpr std::size_t kMaxSearchFields = 120;
inline constexpr std::size_t kMaxSearchQueryChars = 256;
inline constexpr std::int64_t kMaxSearchLimit = 100;
inline constexpr std::int64_t kSearchCountCap = 10'000;
// Short queries read at most this many indexed trigrams (one more to detect
// that there are too many).
inline constexpr std::int64_t kShortQueryTerms = 512;

struct TableSearchPlan {
  std::vector<FieldDef> table_fields;
  std::string like_pattern;
  std::optional<std::string> match_expression;  // none: scan without the index
  std::int64_t limit = 1;
};
struct NothingToSearch {};
struct NoMatchPossible {};
using TableSearchPlanOutcome = std::variant<TableSearchPlan, NothingToSearch, NoMatchPossible>;

struct SearchHit {
  std::int64_t query_position = 0;
  std::string record_id;
  std::string field_id;
  bool operator==(const SearchHit&) const = default;
};

struct SearchHitCounts {
  std::int64_t cell_hits = 0;       // at most 10000
  std::int64_t record_matches = 0;  // at most 10000
  bool hits_capped = false;         // 10001 or more cell hits
};

struct TableSearchResult {
  std::vector<SearchHit> hits;
  std::int64_t record_matches = 0;
  std::int64_t cell_hits = 0;
  bool more_than_limit = false;  // over the whole table, not only after the cursor
  bool hits_capped = false;
};

// A match expression, none (scan with the substring test alone), or no match possible.
struct UseScan {};
using SearchMatch = std::variant<std::string, UseScan, NoMatchPossible>;

Result<TableSearchResult> search_table_records(WorkspaceStore& store, std::string_view table_id,
                                               const model::FilterSpec& filter, const model::SortSpec& sort,
                                               const std::vector<std::string>& field_ids, std::string_view query,
                                               std::int64_t limit, std::optional<std::int64_t> cursor);

Result<TableSearchPlanOutcome> plan_table_search(WorkspaceStore& store, std::string_view table_id,
                                                 const std::vector<std::string>& field_ids, std::string_view query,
                                                 std::int64_t limit);

Result<SearchHitCounts> count_search_hits(WorkspaceStore& store, std::string_view table_id,
                                          const model::FilterSpec& filter, const std::vector<std::string>& field_ids,
                                          const TableSearchPlan& plan);

// REQUIRES: a query trimmed and not empty.
Result<SearchMatch> build_search_match(WorkspaceStore& store, std::string_view query);

// "%" + the lower-cased query with '%', '_' and '\' escaped by '\' + "%".
std::string search_like_pattern(std::string_view query);

}  // namespace korvell::storage::search
