#include "connector_kit/agents/tool_classes.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "connector_kit/provider_catalog.hpp"
#include "platform/unicode/case_mapping.hpp"

namespace korvell::connector_kit {

namespace {

using C = AgentToolClass;

constexpr std::array<std::string_view, kAgentToolClassCount> kClassNames = {
    "read_table",  "mutate_rows",       "table_admin",        "schema", "view_layout",
    "list_import", "enrichment_paid",   "provider_write",     "fs",     "terminal",
    "vc_mutate",   "external_mcp_read", "external_mcp_write", "web",    "unclassified",
};

constexpr std::string_view kProductPrefix = "korvell.";
constexpr std::string_view kMcpPrefix = "mcp.";

// The browser's reading steps; its other tools act and stay external writes.
constexpr std::array<std::string_view, 6> kBrowserReadTools = {
    "mcp.browser.browser_find",     "mcp.browser.browser_navigate",      "mcp.browser.browser_snapshot",
    "mcp.browser.browser_wait_for", "mcp.browser.browser_navigate_back", "mcp.browser.browser_take_screenshot",
};

constexpr std::array<std::string_view, 7> kPlainReadTools = {
    "health", "get_rows", "count_rows", "list_tables", "search_cells", "table_window", "table_profile",
};

struct ExactRule {
  std::string_view rest;
  AgentToolClass cls;
};

constexpr std::array<ExactRule, 20> kExactProductRules = {{
    {"ask_user", C::ReadTable},
    {"list_bots", C::ReadTable},
    {"message_bot", C::ReadTable},
    {"save_progress", C::ReadTable},
    {"memory_search", C::ReadTable},
    {"memory_save", C::ViewLayout},
    {"request_sign_in", C::ExternalMcpWrite},
    {"finish_sign_in", C::ExternalMcpWrite},
    {"set_run_condition", C::Schema},
    {"clear_run_condition", C::Schema},
    {"integration.run_action", C::ProviderWrite},
    {"integration.get_action", C::ReadTable},
    {"integration.search_actions", C::ReadTable},
    {"integration.preview_enrichment_column", C::ReadTable},
    {"integration.list_import_status", C::ReadTable},
    {"integration.list_import_stop", C::ReadTable},
    {"integration.list_providers", C::Schema},
    {"integration.create_waterfall", C::Schema},
    {"integration.save_http_request", C::Schema},
    {"integration.create_enrichment_column", C::Schema},
}};

bool is_ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

template <std::size_t N>
bool one_of(std::string_view text, const std::array<std::string_view, N>& texts) {
  return std::ranges::find(texts, text) != texts.end();
}

bool starts_with_any(std::string_view text, std::initializer_list<std::string_view> prefixes) {
  return std::ranges::any_of(prefixes, [&](std::string_view p) { return text.starts_with(p); });
}

bool contains_any(std::string_view text, std::initializer_list<std::string_view> parts) {
  return std::ranges::any_of(parts, [&](std::string_view p) { return text.find(p) != std::string_view::npos; });
}

bool is_exactly_any(std::string_view text, std::initializer_list<std::string_view> names) {
  return std::ranges::find(names, text) != names.end();
}

// A word is a maximal run of ASCII letters and digits.
bool has_word(std::string_view text, std::string_view word) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (!is_ascii_alnum(text[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && is_ascii_alnum(text[end])) ++end;
    if (text.substr(i, end - i) == word) return true;
    i = end;
  }
  return false;
}

bool is_plain_name_char(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.'; }

AgentToolClass classify_product_tool(std::string_view rest) {
  for (const auto& rule : kExactProductRules) {
    if (rule.rest == rest) return rule.cls;
  }
  if (rest == "list_import") return C::ListImport;
  if (contains_any(rest, {"list_import", "start_search_job"})) return C::ListImport;
  if (starts_with_any(rest, {"run_enrichment", "run_capability", "enrichment", "integration.run_"}) ||
      contains_any(rest, {"run_enrichment"})) {
    return C::EnrichmentPaid;
  }
  if (starts_with_any(rest, {"create_commit", "restore_", "fork_", "create_branch"})) return C::VcMutate;
  if (starts_with_any(rest, {"create_table", "delete_table", "rename_table"})) return C::TableAdmin;
  if (rest.ends_with("_view") || starts_with_any(rest, {"view_", "set_active_query", "clear_active_query",
                                                        "set_field_visibility", "reorder_fields"})) {
    return C::ViewLayout;
  }
  if (is_exactly_any(rest, {"get_interface", "list_interfaces", "preview_aggregate", "suggest_dashboard",
                            "get_interface_schema"})) {
    return C::ReadTable;
  }
  if (rest.ends_with("_interface") ||
      is_exactly_any(rest, {"add_interface_blocks", "move_interface_block", "update_formula_field"}) ||
      starts_with_any(rest, {"create_interface_", "update_interface_", "delete_interface_", "rename_", "create_field",
                             "create_formula_field", "delete_field", "add_field", "move_field", "hide_field", "schema",
                             "change_field_type"})) {
    return C::Schema;
  }
  if (starts_with_any(rest, {"find_replace", "dedupe_"}) || rest == "set_table_dedupe" ||
      starts_with_any(rest, {"insert_", "update_", "delete_", "bulk_", "set_cell"})) {
    return C::MutateRows;
  }
  if (starts_with_any(rest, {"list_", "get_", "search_", "count_", "table_", "health", "describe_", "inspect_",
                             "preview_", "extract_", "aggregate", "group_counts", "json_shape"})) {
    return C::ReadTable;
  }
  return C::Unclassified;
}

std::string_view product_rest(std::string_view name) {
  return name.starts_with(kProductPrefix) ? name.substr(kProductPrefix.size()) : name;
}

}  // namespace

std::string_view tool_class_name(AgentToolClass c) { return kClassNames[static_cast<std::size_t>(c)]; }

std::optional<AgentToolClass> parse_tool_class(std::string_view text) {
  for (std::size_t i = 0; i + 1 < kClassNames.size(); ++i) {
    if (kClassNames[i] == text) return static_cast<AgentToolClass>(i);
  }
  return std::nullopt;
}

bool is_tool_class_name(std::string_view text) { return parse_tool_class(text).has_value(); }

AgentToolClass classify_agent_tool(std::string_view name) {
  if (name.starts_with(kMcpPrefix)) {
    if (one_of(name, kBrowserReadTools)) return C::Web;
    const std::string_view after = name.substr(kMcpPrefix.size());
    const bool plain =
        std::ranges::all_of(after, [](char c) { return is_ascii_alnum(c) || c == '-' || c == '.' || c == '_'; });
    return plain ? C::ExternalMcpWrite : C::Unclassified;
  }
  if (name == "WebFetch" || name == "WebSearch") return C::Web;
  const std::string lowered = platform::unicode::to_lower(name);
  if (contains_any(lowered, {"bash", "shell", "terminal", "run_command"}) || has_word(lowered, "exec")) {
    return C::Terminal;
  }
  if (!std::ranges::all_of(name, is_plain_name_char)) {
    return lowered.size() >= 7 && lowered.starts_with("korvell") ? C::Unclassified : C::Fs;
  }
  if (one_of(name, kPlainReadTools)) return C::ReadTable;
  if (!name.starts_with(kProductPrefix)) return C::Fs;
  return classify_product_tool(name.substr(kProductPrefix.size()));
}

ToolAnnotations tool_annotations(std::string_view name) {
  const AgentToolClass cls = classify_agent_tool(name);
  const std::string_view rest = product_rest(name);
  constexpr ToolAnnotations kReadOnly{.read_only = true, .destructive = false, .idempotent = true, .open_world = false};
  if (rest == "integration.list_providers") return kReadOnly;
  if (cls == C::ReadTable && !is_exactly_any(rest, {"message_bot", "save_progress", "integration.list_import_stop"})) {
    return kReadOnly;
  }
  ToolAnnotations out;
  out.open_world =
      (cls == C::ListImport || cls == C::EnrichmentPaid || cls == C::ProviderWrite || cls == C::ExternalMcpWrite) &&
      rest != "integration.list_import_preview";
  out.destructive = starts_with_any(rest, {"delete_", "dedupe_"}) || out.open_world;
  return out;
}

std::vector<AgentToolClass> permission_request_classes(std::string_view name, std::optional<std::string_view> kind) {
  const AgentToolClass c = classify_agent_tool(name);
  if (c == C::Fs) {
    if (!kind) return {C::Fs, C::Terminal};
    if (*kind == "fetch") return {C::Web};
    if (*kind == "execute") return {C::Terminal};
  }
  if (name.starts_with(kProductPrefix) || name.starts_with(kMcpPrefix)) return {c};
  if (!kind) return {c, C::Fs, C::Terminal};
  if (*kind == "edit" || *kind == "move" || *kind == "delete") return {c, C::Fs};
  if (*kind == "execute") return {c, C::Terminal};
  if (*kind == "fetch") return {c, C::Web};
  return {c};
}

std::optional<AgentToolClass> provider_method_tool_class(std::string_view provider_id, std::string_view method_id) {
  const CatalogMethod* method = find_catalog_method(provider_id, method_id);
  if (method == nullptr) return std::nullopt;
  switch (method->kind) {
    case MethodKind::RowEnrich:
      return C::EnrichmentPaid;
    case MethodKind::RowAction:
    case MethodKind::ProviderAction:
      return C::ProviderWrite;
    case MethodKind::ListImport:
      return C::ListImport;
  }
  return std::nullopt;
}

}  // namespace korvell::connector_kit
