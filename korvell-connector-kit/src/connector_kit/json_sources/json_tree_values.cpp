#include "connector_kit/json_sources/json_tree_values.hpp"

#include "platform/json/write.hpp"

namespace korvell::connector_kit {

namespace {

using platform::json::Value;

const std::string& effective_text(const JsonTreeNode& node) {
  return node.replacement_text && !node.replacement_text->empty() ? *node.replacement_text : node.text;
}

// Later children of the same name replace earlier ones in their place.
Value object_of(std::span<const JsonTreeNode> nodes) {
  platform::json::Object object;
  for (const auto& child : nodes) object.set(child.name, json_node_value(child));
  return object;
}

// JSON's own white space around a number.
std::string_view trim_json_space(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\n\r");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\n\r") - first + 1);
}

bool names_are_positions(std::span<const JsonTreeNode> nodes) {
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].name != std::to_string(i)) return false;
  }
  return true;
}

}  // namespace

Value json_node_value(const JsonTreeNode& node) {
  switch (node.kind) {
    case JsonNodeKind::Object:
      return object_of(node.children);
    case JsonNodeKind::Array: {
      platform::json::Array array;
      for (const auto& child : node.children) array.push_back(json_node_value(child));
      return array;
    }
    case JsonNodeKind::String:
      return effective_text(node);
    case JsonNodeKind::Number: {
      const std::string& text = effective_text(node);
      if (auto number = platform::json::Number::parse(trim_json_space(text))) return *number;
      return text;
    }
    case JsonNodeKind::Boolean:
      return effective_text(node) == "true";
    case JsonNodeKind::Null:
      return nullptr;
  }
  return nullptr;
}

std::string json_node_text(const JsonTreeNode& node) {
  if (node.kind == JsonNodeKind::Object || node.kind == JsonNodeKind::Array) {
    return platform::json::write_pretty(json_node_value(node));
  }
  return effective_text(node);
}

std::string json_nodes_text(std::span<const JsonTreeNode> nodes) {
  if (nodes.empty()) return "{}";
  if (names_are_positions(nodes)) {
    platform::json::Array array;
    for (const auto& node : nodes) array.push_back(json_node_value(node));
    return platform::json::write_pretty(array);
  }
  return platform::json::write_pretty(object_of(nodes));
}

}  // namespace korvell::connector_kit
