// Reading values out of a JSON-valued column (Json or Enrichment): the
// values at one JSON path across the rows of a table, a page at a time, and
// the description of the JSON held in one cell. Nothing here writes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/filter_spec.hpp"
#include "platform/json/value.hpp"
#include "storage/database/storage_result.hpp"

namespace korvell::storage {

class WorkspaceStore;

inline constexpr std::int64_t kMaxExtractLimit = 200;
inline constexpr std::size_t kExtractValueChars = 300;
inline constexpr std::size_t kExtractOutputBytes = 40961;
inline constexpr std::size_t kInspectNodeLimit = 150;
inline constexpr std::size_t kInspectPreviewChars = 8192;

struct JsonPathExtract {
  std::vector<std::pair<std::string, platform::json::Value>> values;  // record id, value, in row order
  std::uint64_t missing = 0;
  std::uint64_t clipped = 0;
  bool truncated = false;
  std::optional<std::int64_t> next_offset;  // only when truncated
};

// One node of a JSON value's path tree.
struct JsonPathNode {
  std::string path;
  std::string kind;  // "object", "array", "string", "number", "boolean", "null"
  std::size_t depth = 0;
  std::vector<JsonPathNode> children;
};

struct CellJsonInspection {
  std::string path;  // where the inspection starts; empty for the whole cell
  std::vector<JsonPathNode> nodes;
  bool truncated = false;
  std::vector<std::string> top_level_keys;  // only when truncated
  std::optional<std::string> preview;       // scalar values only
  std::size_t node_count = 0;
};

Result<JsonPathExtract> extract_json_path_values(WorkspaceStore& store, std::string_view table_id,
                                                 std::string_view field_id, std::string_view json_path,
                                                 const model::FilterSpec& filter, std::int64_t limit,
                                                 std::int64_t offset);
Result<CellJsonInspection> inspect_cell_json(WorkspaceStore& store, std::string_view table_id,
                                             std::string_view field_id, std::string_view record_id,
                                             const std::optional<std::string>& json_path);
// The value's paths depth first, at most `limit` nodes; `truncated` when the
// value has more.
std::vector<JsonPathNode> json_paths_capped(const platform::json::Value& value, std::size_t limit, bool& truncated);

}  // namespace korvell::storage
