// Agent tool classes. Every tool an agent may call (the application's own
// "korvell." tools, outside MCP tools, the built-in browser and the agent
// program's own tools) falls in one of fifteen classes, and permissions are
// decided per class. Classification reads the tool name alone: ordered rules,
// the first match wins, so the order of the rules is part of the behaviour
// (korvell.delete_view is view_layout, not mutate_rows). Pure; no state.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace korvell::connector_kit {

// The text of each class is its JSON form; the order is its byte value.
enum class AgentToolClass : std::uint8_t {
  ReadTable,
  MutateRows,
  TableAdmin,
  Schema,
  ViewLayout,
  ListImport,
  EnrichmentPaid,
  ProviderWrite,
  Fs,
  Terminal,
  VcMutate,
  ExternalMcpRead,
  ExternalMcpWrite,
  Web,
  Unclassified,  // written, never read back, never approvable
};

inline constexpr std::size_t kAgentToolClassCount = 15;

// "read_table" ... "unclassified".
std::string_view tool_class_name(AgentToolClass c);
// Exact, case-sensitive; "unclassified" and every other text give none.
std::optional<AgentToolClass> parse_tool_class(std::string_view text);
bool is_tool_class_name(std::string_view text);

AgentToolClass classify_agent_tool(std::string_view tool_name);

// The Model Context Protocol's behaviour hints, listed under "annotations".
struct ToolAnnotations {
  bool read_only = false;    // "readOnlyHint"
  bool destructive = false;  // "destructiveHint"
  bool idempotent = false;   // "idempotentHint"
  bool open_world = false;   // "openWorldHint"
  bool operator==(const ToolAnnotations&) const = default;
};

ToolAnnotations tool_annotations(std::string_view tool_name);

// The classes a permission request of an agent program touches: one to three
// entries, possibly repeated. `kind` is the request's tool kind ("edit",
// "move", "delete", "execute", "fetch"; others are not told apart). The
// caller decides each and keeps the strictest decision.
std::vector<AgentToolClass> permission_request_classes(std::string_view tool_name,
                                                       std::optional<std::string_view> kind);

// The class of running a declared provider method, by its kind; none for an
// unknown provider or method and before the built-in catalogue is installed.
std::optional<AgentToolClass> provider_method_tool_class(std::string_view provider_id, std::string_view method_id);

}  // namespace korvell::connector_kit
