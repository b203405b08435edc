// JSON sources: fields whose cells hold JSON (JSON fields, and enrichment
// fields whose result cells are objects), read through lookup columns: formula
// fields JSON_LOOKUP({source}, "<pointer>"), or that call as the first
// argument of a two-argument FIRST_NONBLANK. Paths are JSON pointers; in
// shapes every array element has the segment "*". The top-level
// "_korvell_display" member is never part of a shape or a path list. Only
// cells of the JSON kind whose text parses take part.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formula/value.hpp"
#include "model/field_def.hpp"
#include "model/formula_definition.hpp"
#include "model/model_error.hpp"
#include "platform/json/value.hpp"

namespace korvell::connector_kit {

inline constexpr std::size_t kMaxShapePaths = 500;
inline constexpr std::size_t kMaxShapeSegments = 64;
inline constexpr std::size_t kMaxColumnPaths = 500;
inline constexpr std::size_t kJsonPreviewChars = 48;
inline constexpr std::size_t kMaxReplacementChars = 262144;
inline constexpr std::size_t kDefaultNodeBudget = 500;

struct JsonShapeEntry {
  std::string path;
  std::optional<std::string> example;  // the first scalar seen, cut to 48 characters
  std::string type;                    // "null", "boolean", "number", "text", "array", "object", "mixed"
  double share = 0;                    // of the JSON rows, two decimals
  bool operator==(const JsonShapeEntry&) const = default;
};

struct JsonShape {
  std::uint64_t rows = 0;
  std::vector<JsonShapeEntry> entries;  // share descending, then path
  bool operator==(const JsonShape&) const = default;
};

enum class JsonNodeKind : std::uint8_t { Object, Array, String, Number, Boolean, Null };

struct JsonTreeNode {
  std::string path;
  std::string name;  // the member name, or the element's index
  std::string text;  // a preview of at most 48 characters
  std::vector<JsonTreeNode> children;
  std::optional<std::string> replacement_text;  // scalars: the full value text
  JsonNodeKind kind = JsonNodeKind::Null;
  bool operator==(const JsonTreeNode&) const = default;
};

struct JsonLookupProposal {
  model::FormulaDefinition formula;
  std::string expression;
  std::string source_field_id;
  std::string label;  // "{source label} → {path}"
  std::string path;
  std::string value_kind;  // "boolean", "number", "text", "json" or "unknown"
};

struct JsonLookupColumn {
  std::string source_field_id;
  std::string source_label;
  std::string path;
  std::string value_kind;
  bool operator==(const JsonLookupColumn&) const = default;
};

JsonShape json_column_shape(std::string_view field_id, std::span<const formula::FormulaRow> rows);

// The root's children under a node budget shared by the whole walk (depth
// first), and whether the value has more descendants than the budget.
std::pair<std::vector<JsonTreeNode>, bool> json_paths_capped(const platform::json::Value& value, std::size_t budget);

std::vector<JsonLookupProposal> json_column_paths(const model::FieldDef& field,
                                                  std::span<const formula::FormulaRow> rows);

// The source field and the path a lookup column reads, or none.
std::optional<std::pair<const model::FieldDef*, std::string>> json_lookup_source(
    const model::FieldDef& field, std::span<const model::FieldDef> fields);

std::optional<JsonLookupColumn> describe_json_lookup_column(const model::FieldDef& field,
                                                            std::span<const model::FieldDef> fields,
                                                            std::span<const formula::FormulaRow> rows);

model::ModelResult<model::FormulaDefinition> json_lookup_formula(std::string_view source_field_id,
                                                                 std::string_view path,
                                                                 std::optional<model::FormulaResultType> result_type);

// Orders nodes by name (bytes, stable), children too.
void sort_path_tree(std::vector<JsonTreeNode>& nodes);

// At most `limit` characters, else the first `limit` and "…".
std::string truncate_with_ellipsis(std::string_view text, std::size_t limit);

// A member name as one pointer segment: "~" as "~0", "/" as "~1".
std::string escape_pointer_segment(std::string_view name);

}  // namespace korvell::connector_kit
