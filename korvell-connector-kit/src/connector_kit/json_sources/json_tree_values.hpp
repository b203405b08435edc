// Turning JSON inspector nodes back into JSON when the user copies one node
// or the whole tree. A node's effective text is its replacement text when
// present and not empty, else its preview text.
#pragma once

#include <span>
#include <string>

#include "connector_kit/json_sources/json_sources.hpp"

namespace korvell::connector_kit {

platform::json::Value json_node_value(const JsonTreeNode& node);
// Objects and arrays as indented JSON; any other node as its effective text.
std::string json_node_text(const JsonTreeNode& node);
// "{}" for no nodes; nodes named "0", "1", ... in order copy as an array,
// any other list as an object.
std::string json_nodes_text(std::span<const JsonTreeNode> nodes);

}  // namespace korvell::connector_kit
