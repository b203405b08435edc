#include "connector_kit/json_sources/json_sources.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>

#include "connector_kit/result_markers.hpp"
#include "formula/formula_checks.hpp"
#include "formula/parser.hpp"
#include "model/json_path.hpp"
#include "platform/json/read.hpp"
#include "platform/json/write.hpp"
#include "platform/unicode/text_length.hpp"

namespace korvell::connector_kit {

namespace {

using platform::json::Kind;
using platform::json::Value;

constexpr std::string_view kArraySegment = "*";
constexpr std::size_t kMaxShapeDepth = kMaxShapeSegments - 1;

std::string display_path() { return "/" + std::string(kDisplayKey); }

std::optional<Value> json_cell(const formula::FormulaRow& row, std::string_view field_id) {
  auto it = row.find(std::string(field_id));
  if (it == row.end() || !it->second.is_json()) return std::nullopt;
  auto parsed = platform::json::parse(it->second.as_json());
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

std::string_view shape_kind(const Value& value) {
  switch (value.kind()) {
    case Kind::Null:
      return "null";
    case Kind::Boolean:
      return "boolean";
    case Kind::Number:
      return "number";
    case Kind::String:
      return "text";
    case Kind::Array:
      return "array";
    case Kind::Object:
      return "object";
  }
  return "null";
}

// A scalar's own text: the string, or the JSON text of a number or boolean.
std::optional<std::string> scalar_text(const Value& value) {
  if (value.is_string()) return value.as_string();
  if (value.is_number()) return value.as_number().text();
  if (value.is_bool()) return value.as_bool() ? "true" : "false";
  return std::nullopt;
}

struct PathStats {
  std::set<std::string_view> kinds;
  std::uint64_t rows = 0;
  std::optional<std::string> example;
};

class ShapeWalk {
 public:
  std::map<std::string, PathStats> stats;

  void row(const Value& root) {
    seen_.clear();
    walk(root, "", 0);
  }

 private:
  void walk(const Value& value, const std::string& path, std::size_t depth) {
    if (depth > kMaxShapeDepth) return;
    if (const auto* object = value.if_object()) {
      for (const auto& [name, child] : *object) visit(child, path + "/" + escape_pointer_segment(name), depth);
    } else if (const auto* array = value.if_array()) {
      const std::string child_path = path + "/" + std::string(kArraySegment);
      for (const Value& child : *array) visit(child, child_path, depth);
    }
  }

  void visit(const Value& child, const std::string& path, std::size_t depth) {
    if (path == display_path()) return;
    auto it = stats.find(path);
    if (it == stats.end()) {
      if (stats.size() >= kMaxShapePaths) return;
      it = stats.emplace(path, PathStats{}).first;
    }
    PathStats& entry = it->second;
    entry.kinds.insert(shape_kind(child));
    if (seen_.insert(path).second) ++entry.rows;
    if (!entry.example) {
      if (auto text = scalar_text(child)) entry.example = truncate_with_ellipsis(*text, kJsonPreviewChars);
    }
    walk(child, path, depth + 1);
  }

  std::set<std::string> seen_;
};

std::string entry_type(const std::set<std::string_view>& kinds) {
  if (kinds.size() == 1) return std::string(*kinds.begin());
  if (kinds.size() == 2 && kinds.contains("null")) {
    for (auto kind : kinds) {
      if (kind != "null") return std::string(kind);
    }
  }
  return "mixed";
}

std::string node_preview(const Value& value) {
  switch (value.kind()) {
    case Kind::Object:
      return "{" + std::to_string(value.as_object().size()) + " keys}";
    case Kind::Array:
      return "[" + std::to_string(value.as_array().size()) + " items]";
    case Kind::Null:
      return "null";
    default:
      return *scalar_text(value);
  }
}

JsonNodeKind node_kind(const Value& value) {
  switch (value.kind()) {
    case Kind::Object:
      return JsonNodeKind::Object;
    case Kind::Array:
      return JsonNodeKind::Array;
    case Kind::String:
      return JsonNodeKind::String;
    case Kind::Number:
      return JsonNodeKind::Number;
    case Kind::Boolean:
      return JsonNodeKind::Boolean;
    case Kind::Null:
      return JsonNodeKind::Null;
  }
  return JsonNodeKind::Null;
}

std::vector<JsonTreeNode> build_children(const Value& value, const std::string& path, std::size_t& budget);

std::optional<JsonTreeNode> build_node(const Value& value, std::string name, const std::string& parent,
                                       std::size_t& budget) {
  if (budget == 0) return std::nullopt;
  --budget;
  JsonTreeNode node;
  node.path = parent + "/" + escape_pointer_segment(name);
  node.name = std::move(name);
  node.children = build_children(value, node.path, budget);
  node.text = truncate_with_ellipsis(node_preview(value), kJsonPreviewChars);
  node.kind = node_kind(value);
  if (value.is_string()) {
    node.replacement_text = std::string(platform::unicode::truncate_chars(value.as_string(), kMaxReplacementChars));
  } else if (!value.is_object() && !value.is_array()) {
    node.replacement_text = node_preview(value);
  }
  return node;
}

std::vector<JsonTreeNode> build_children(const Value& value, const std::string& path, std::size_t& budget) {
  std::vector<JsonTreeNode> out;
  if (const auto* object = value.if_object()) {
    for (const auto& [name, child] : *object) {
      auto node = build_node(child, name, path, budget);
      if (!node) break;
      out.push_back(std::move(*node));
    }
  } else if (const auto* array = value.if_array()) {
    for (std::size_t i = 0; i < array->size(); ++i) {
      auto node = build_node((*array)[i], std::to_string(i), path, budget);
      if (!node) break;
      out.push_back(std::move(*node));
    }
  }
  return out;
}

// Descendants of a value, counting no further than `stop`.
std::size_t count_descendants(const Value& value, std::size_t stop) {
  std::size_t count = 0;
  std::vector<const Value*> pending = {&value};
  while (!pending.empty() && count < stop) {
    const Value* current = pending.back();
    pending.pop_back();
    if (const auto* object = current->if_object()) {
      for (const auto& [name, child] : *object) {
        ++count;
        pending.push_back(&child);
      }
    } else if (const auto* array = current->if_array()) {
      for (const Value& child : *array) {
        ++count;
        pending.push_back(&child);
      }
    }
  }
  return std::min(count, stop);
}

std::optional<std::string_view> lookup_kind(JsonNodeKind kind) {
  switch (kind) {
    case JsonNodeKind::Object:
    case JsonNodeKind::Array:
      return "json";
    case JsonNodeKind::String:
      return "text";
    case JsonNodeKind::Number:
      return "number";
    case JsonNodeKind::Boolean:
      return "boolean";
    case JsonNodeKind::Null:
      return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::string_view> value_lookup_kind(const Value& value) { return lookup_kind(node_kind(value)); }

std::string single_kind(const std::set<std::string_view>& kinds) {
  return kinds.size() == 1 ? std::string(*kinds.begin()) : "unknown";
}

// The call a lookup column makes, looking through a two-argument
// FIRST_NONBLANK whose first argument is a call.
const formula::FormulaExpr& examined_call(const formula::FormulaExpr& expr) {
  if (expr.kind == formula::ExprNodeKind::Call && expr.name == "FIRST_NONBLANK" && expr.children.size() == 2 &&
      expr.children[0].kind == formula::ExprNodeKind::Call) {
    return expr.children[0];
  }
  return expr;
}

}  // namespace

std::string escape_pointer_segment(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c == '~') {
      out += "~0";
    } else if (c == '/') {
      out += "~1";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string truncate_with_ellipsis(std::string_view text, std::size_t limit) {
  if (platform::unicode::char_count(text) <= limit) return std::string(text);
  return std::string(platform::unicode::truncate_chars(text, limit)) + "\u2026";
}

JsonShape json_column_shape(std::string_view field_id, std::span<const formula::FormulaRow> rows) {
  JsonShape shape;
  ShapeWalk walk;
  for (const auto& row : rows) {
    auto root = json_cell(row, field_id);
    if (!root) continue;
    ++shape.rows;
    walk.row(*root);
  }
  const double denominator = static_cast<double>(std::max<std::uint64_t>(shape.rows, 1));
  for (auto& [path, stats] : walk.stats) {
    const double percent = std::round(static_cast<double>(stats.rows) * 100.0 / denominator);
    shape.entries.push_back({path, std::move(stats.example), entry_type(stats.kinds), percent / 100.0});
  }
  // Paths come out of the map in byte order, so a stable sort by share keeps it.
  std::ranges::stable_sort(shape.entries, std::greater<>{}, &JsonShapeEntry::share);
  return shape;
}

std::pair<std::vector<JsonTreeNode>, bool> json_paths_capped(const Value& value, std::size_t budget) {
  std::size_t left = budget;
  auto nodes = build_children(value, "", left);
  const bool truncated = left == 0 && count_descendants(value, budget + 1) > budget;
  return {std::move(nodes), truncated};
}

std::vector<JsonLookupProposal> json_column_paths(const model::FieldDef& field,
                                                  std::span<const formula::FormulaRow> rows) {
  std::map<std::string, std::set<std::string_view>> collected;
  const std::function<void(const JsonTreeNode&)> visit = [&](const JsonTreeNode& node) {
    if (node.path == display_path()) return;
    if (model::validate_json_path(node.path)) {
      auto it = collected.find(node.path);
      if (it == collected.end() && collected.size() < kMaxColumnPaths) {
        it = collected.emplace(node.path, std::set<std::string_view>{}).first;
      }
      if (it != collected.end()) {
        if (auto kind = lookup_kind(node.kind)) it->second.insert(*kind);
      }
    }
    for (auto child = node.children.rbegin(); child != node.children.rend(); ++child) visit(*child);
  };
  for (const auto& row : rows) {
    auto root = json_cell(row, field.id);
    if (!root) continue;
    const auto tree = json_paths_capped(*root, kDefaultNodeBudget).first;
    for (auto node = tree.rbegin(); node != tree.rend(); ++node) visit(*node);
  }
  std::vector<JsonLookupProposal> out;
  for (const auto& [path, kinds] : collected) {
    auto formula = json_lookup_formula(field.id, path, std::nullopt);
    if (!formula) continue;
    JsonLookupProposal proposal;
    proposal.expression = formula->expression;
    proposal.formula = std::move(*formula);
    proposal.source_field_id = field.id;
    proposal.label = field.label + " \u2192 " + path;
    proposal.path = path;
    proposal.value_kind = single_kind(kinds);
    out.push_back(std::move(proposal));
  }
  return out;
}

std::optional<std::pair<const model::FieldDef*, std::string>> json_lookup_source(
    const model::FieldDef& field, std::span<const model::FieldDef> fields) {
  const auto* formula_type = field.type.get_if<model::FieldType::Formula>();
  if (formula_type == nullptr) return std::nullopt;
  const auto parsed = formula::parse_formula(formula_type->definition.expression);
  if (!parsed) return std::nullopt;
  const formula::FormulaExpr& call = examined_call(*parsed);
  if (call.kind != formula::ExprNodeKind::Call || call.name != "JSON_LOOKUP" || call.children.size() != 2) {
    return std::nullopt;
  }
  const auto& ref = call.children[0];
  const auto& path = call.children[1];
  if (ref.kind != formula::ExprNodeKind::FieldRef || !path.is_text_literal()) return std::nullopt;
  if (!model::validate_json_path(path.literal.as_text())) return std::nullopt;
  const model::FieldDef* source = model::find_field(fields, ref.name);
  if (source == nullptr ||
      !(source->type.is<model::FieldType::Json>() || source->type.is<model::FieldType::Enrichment>())) {
    return std::nullopt;
  }
  return std::make_pair(source, path.literal.as_text());
}

std::optional<JsonLookupColumn> describe_json_lookup_column(const model::FieldDef& field,
                                                            std::span<const model::FieldDef> fields,
                                                            std::span<const formula::FormulaRow> rows) {
  const auto source = json_lookup_source(field, fields);
  if (!source) return std::nullopt;
  std::set<std::string_view> kinds;
  for (const auto& row : rows) {
    auto root = json_cell(row, source->first->id);
    if (!root) continue;
    auto at = model::json_value_at_pointer(*root, source->second);
    if (!at) continue;
    if (auto kind = value_lookup_kind(**at)) kinds.insert(*kind);
  }
  return JsonLookupColumn{source->first->id, source->first->label, source->second, single_kind(kinds)};
}

model::ModelResult<model::FormulaDefinition> json_lookup_formula(std::string_view source_field_id,
                                                                 std::string_view path,
                                                                 std::optional<model::FormulaResultType> result_type) {
  if (auto valid = model::validate_json_path(path); !valid) return std::unexpected(valid.error());
  model::FormulaDefinition definition;
  definition.expression = "JSON_LOOKUP({" + std::string(source_field_id) + "}, " + platform::json::quote(path) + ")";
  definition.language_version = model::kDefaultFormulaLanguageVersion;
  definition.referenced_field_ids = {std::string(source_field_id)};
  definition.result_type = result_type;
  if (auto valid = formula::validate_formula_definition(definition); !valid) return std::unexpected(valid.error());
  return definition;
}

void sort_path_tree(std::vector<JsonTreeNode>& nodes) {
  std::ranges::stable_sort(nodes, std::less<>{}, &JsonTreeNode::name);
  for (auto& node : nodes) sort_path_tree(node.children);
}

}  // namespace korvell::connector_kit
