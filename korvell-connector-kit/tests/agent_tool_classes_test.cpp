#include <gtest/gtest.h>

#include "connector_kit/agents/tool_classes.hpp"
#include "waterfall_fixtures.hpp"

namespace korvell::connector_kit {
namespace {

using C = AgentToolClass;

TEST(AgentToolClasses, NamesAreClassifiedByOrderedRules) {
  struct Case {
    std::string_view name;
    AgentToolClass expected;
  };
  const Case cases[] = {
      // Outside MCP tools and the browser.
      {"mcp.", C::ExternalMcpWrite},
      {"mcp.srv.tool name", C::Unclassified},
      {"mcp.browser.browser_click", C::ExternalMcpWrite},
      {"mcp.browser.browser_snapshot", C::Web},
      {"mcp.srv-1.do_thing", C::ExternalMcpWrite},
      {"WebFetch", C::Web},
      {"WebSearch", C::Web},
      {"webfetch", C::Fs},
      // Terminal words, on the fully lower-cased name.
      {"Bash", C::Terminal},
      {"my_shell_tool", C::Terminal},
      {"Terminal.Run", C::Terminal},
      {"korvell.run_command", C::Terminal},
      {"exec_sql", C::Terminal},
      {"execute_sql", C::Fs},
      {"BASH", C::Terminal},
      // Full lower-casing: the Kelvin sign lowers to "k"; dotted capital I
      // lowers to "i" and a combining dot, which breaks the word.
      {"\u212AORVELL.read", C::Unclassified},
      {"TERM\u0130NAL", C::Fs},
      // Names outside [a-z0-9_.].
      {"Korvell.read_rows", C::Unclassified},
      {"KORVELL", C::Unclassified},
      {"Read", C::Fs},
      {"Grep", C::Fs},
      {"", C::Fs},
      {"health", C::ReadTable},
      {"get_rows", C::ReadTable},
      {"read_file", C::Fs},
      {"ls", C::Fs},
      // Product rules: exact names first, then the overlapping patterns.
      {"korvell.memory_save", C::ViewLayout},
      {"korvell.integration.list_providers", C::Schema},
      {"korvell.integration.run_action", C::ProviderWrite},
      {"korvell.request_sign_in", C::ExternalMcpWrite},
      {"korvell.delete_view", C::ViewLayout},
      {"korvell.rename_table", C::TableAdmin},
      {"korvell.rename_field", C::Schema},
      {"korvell.list_views", C::ReadTable},
      {"korvell.integration.run_enrichment_column", C::EnrichmentPaid},
      {"korvell.integration.list_import_preview", C::ListImport},
      {"korvell.list_import", C::ListImport},
      {"korvell.start_search_job", C::ListImport},
      {"korvell.approve_rows", C::Unclassified},
      {"korvell.restore_version", C::VcMutate},
      {"korvell.delete_table", C::TableAdmin},
      {"korvell.update_interface", C::Schema},
      {"korvell.get_interface", C::ReadTable},
      {"korvell.delete_interface_block", C::Schema},
      {"korvell.delete_rows", C::MutateRows},
      {"korvell.set_table_dedupe", C::MutateRows},
      {"korvell.json_shape", C::ReadTable},
      {"korvell.", C::Unclassified},
  };
  for (const auto& c : cases) EXPECT_EQ(classify_agent_tool(c.name), c.expected) << c.name;
}

TEST(AgentToolClasses, ClassNamesParseExactlyAndUnclassifiedNever) {
  for (std::size_t i = 0; i + 1 < kAgentToolClassCount; ++i) {
    const auto cls = static_cast<AgentToolClass>(i);
    EXPECT_EQ(parse_tool_class(tool_class_name(cls)), cls);
  }
  EXPECT_EQ(tool_class_name(C::Unclassified), "unclassified");
  EXPECT_FALSE(parse_tool_class("unclassified"));
  EXPECT_FALSE(parse_tool_class("Read_Table"));
  EXPECT_FALSE(is_tool_class_name(" web"));
  EXPECT_TRUE(is_tool_class_name("web"));
}

TEST(AgentToolClasses, AnnotationsFollowClassAndName) {
  struct Case {
    std::string_view name;
    ToolAnnotations expected;
  };
  const ToolAnnotations read_only{true, false, true, false};
  const ToolAnnotations none{};
  const ToolAnnotations destructive{false, true, false, false};
  const ToolAnnotations outward{false, true, false, true};
  const Case cases[] = {
      {"korvell.integration.list_providers", read_only},
      {"korvell.get_rows", read_only},
      {"health", read_only},
      {"korvell.message_bot", none},
      {"korvell.integration.list_import_stop", none},
      {"korvell.delete_rows", destructive},
      {"korvell.dedupe_rows", destructive},
      {"korvell.integration.run_action", outward},
      {"mcp.srv.tool", outward},
      {"korvell.integration.list_import_preview", none},
      {"korvell.run_enrichment", outward},
      {"korvell.update_cells", none},
  };
  for (const auto& c : cases) EXPECT_EQ(tool_annotations(c.name), c.expected) << c.name;
}

TEST(AgentToolClasses, PermissionRequestsTouchTheKindsClasses) {
  using V = std::vector<AgentToolClass>;
  struct Case {
    std::string_view name;
    std::optional<std::string_view> kind;
    V expected;
  };
  const Case cases[] = {
      {"Read", std::nullopt, {C::Fs, C::Terminal}},
      {"Read", "fetch", {C::Web}},
      {"Read", "execute", {C::Terminal}},
      {"korvell.update_cells", "edit", {C::MutateRows}},
      {"MyTool1", "delete", {C::Fs, C::Fs}},
      {"MyTool1", "think", {C::Fs}},
      {"Bash", std::nullopt, {C::Terminal, C::Fs, C::Terminal}},
      {"WebFetch", "fetch", {C::Web, C::Web}},
      {"Bash", "execute", {C::Terminal, C::Terminal}},
      {"mcp.srv.tool", std::nullopt, {C::ExternalMcpWrite}},
  };
  for (const auto& c : cases) EXPECT_EQ(permission_request_classes(c.name, c.kind), c.expected) << c.name;
}

TEST(AgentToolClasses, ProviderMethodsClassByKind) {
  testing::install_test_catalog();
  EXPECT_EQ(provider_method_tool_class("sequencer", "find_person"), C::EnrichmentPaid);
  EXPECT_EQ(provider_method_tool_class("sequencer", "add_lead"), C::ProviderWrite);
  EXPECT_EQ(provider_method_tool_class("sequencer", "create_campaign"), C::ProviderWrite);
  EXPECT_EQ(provider_method_tool_class("sequencer", "list_campaigns"), C::ListImport);
  EXPECT_FALSE(provider_method_tool_class("sequencer", "nope"));
  EXPECT_FALSE(provider_method_tool_class("nobody", "find_person"));
}

}  // namespace
}  // namespace korvell::connector_kit
