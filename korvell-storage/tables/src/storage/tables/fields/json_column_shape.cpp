#include "storage/tables/fields/json_column_shape.hpp"

#include "platform/json/read.hpp"

namespace korvell::storage {
namespace {

using platform::json::kind_name;
using platform::json::Value;

void note(std::vector<ShapeEntry>& shape, const std::string& path, std::string_view type) {
  for (auto& entry : shape) {
    if (entry.path == path) {
      if (entry.type != type) entry.type = "mixed";
      return;
    }
  }
  if (shape.size() < kMaxShapePaths) shape.push_back({path, std::string(type)});
}

void walk(std::vector<ShapeEntry>& shape, const Value& value, const std::string& path, std::size_t depth) {
  if (!path.empty()) note(shape, path, kind_name(value.kind()));
  if (depth >= kMaxShapeDepth) return;
  if (const auto* object = value.if_object()) {
    for (const auto& [name, member] : *object) {
      walk(shape, member, path + "/" + escape_pointer_segment(name), depth + 1);
    }
  } else if (const auto* array = value.if_array()) {
    for (const auto& element : *array) walk(shape, element, path + "/0", depth + 1);
  }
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

Result<std::vector<ShapeEntry>> json_column_shape(std::string_view field_id, const std::vector<RecordRow>& rows) {
  std::vector<ShapeEntry> shape;
  for (const auto& row : rows) {
    auto cell = row.fields.find(field_id);
    if (cell == row.fields.end()) continue;
    const std::string* text = cell->second.if_text_or_json();
    if (!text) continue;
    auto document = platform::json::parse(*text);
    if (!document || !(document->is_object() || document->is_array())) continue;
    walk(shape, *document, "", 0);
  }
  return shape;
}

}  // namespace korvell::storage
