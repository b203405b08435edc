#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "gpui/core/prefs/window_prefs.hpp"

namespace korvell::gpui {
namespace {

TEST(WindowPrefs, MembersFallBackOneByOne) {
  struct Case {
    std::string json;
    std::function<bool(const WindowPrefs&)> check;
  };
  const Case cases[] = {
      {"", [](const WindowPrefs& p) { return p == WindowPrefs{}; }},
      {"[]", [](const WindowPrefs& p) { return p == WindowPrefs{}; }},
      {R"({"uiZoom": 3})", [](const WindowPrefs& p) { return p.ui_zoom == 20; }},
      {R"({"uiZoom": 0.04})", [](const WindowPrefs& p) { return p.ui_zoom == 7; }},
      {R"({"uiZoom": 1.25})", [](const WindowPrefs& p) { return p.ui_zoom == 13; }},
      {R"({"uiZoom": 1.05})", [](const WindowPrefs& p) { return p.ui_zoom == 11; }},
      {R"({"uiZoom": "big"})", [](const WindowPrefs& p) { return p.ui_zoom == 10; }},
      {R"({"agentPanelWidth": 512.5})", [](const WindowPrefs& p) { return p.agent_panel_width == 513.0f; }},
      {R"({"agentPanelWidth": null})", [](const WindowPrefs& p) { return !p.agent_panel_width; }},
      {R"({"appearance": "Dark"})", [](const WindowPrefs& p) { return p.appearance == Appearance::System; }},
      {R"({"appearance": "dark"})", [](const WindowPrefs& p) { return p.appearance == Appearance::Dark; }},
      {R"({"linkColor": "blue"})", [](const WindowPrefs& p) { return p.link_color == LinkColor::Cyan; }},
      {R"({"linkColor": "yellow"})", [](const WindowPrefs& p) { return p.link_color == LinkColor::Yellow; }},
      {R"({"timezone": "system"})", [](const WindowPrefs& p) { return !p.time_zone; }},
      {R"({"timezone": "Europe/Vienna"})", [](const WindowPrefs& p) { return !p.time_zone; }},
      {R"({"timezone": "europe/london"})", [](const WindowPrefs& p) { return !p.time_zone; }},
      {R"({"timezone": "Europe/London"})", [](const WindowPrefs& p) { return p.time_zone == "Europe/London"; }},
      {R"({"fullName": "  Ada  "})", [](const WindowPrefs& p) { return p.full_name == "Ada"; }},
      {R"({"fullName": ")" + std::string(200, 'n') + R"("})",
       [](const WindowPrefs& p) { return p.full_name->size() == 120; }},
      {R"({"tableFreeze": {"t1": 2, "t2": 0, "t3": -1, "t4": 1.5, "t5": 1e2, "t6": 99999999999999999999}})",
       [](const WindowPrefs& p) {
         return p.table_freeze == std::map<std::string, std::uint64_t>{{"t1", 2}};
       }},
      {R"({"agentSkipEscalationConfirm": 1, "uiZoom": 2})",
       [](const WindowPrefs& p) { return !p.skip_escalation_confirm && p.ui_zoom == 20; }},
  };
  for (const auto& c : cases) EXPECT_TRUE(c.check(decode_window_prefs(c.json))) << c.json.substr(0, 80);
}

TEST(WindowPrefs, WorkspaceTabsKeepOnlyValidKeys) {
  auto prefs = decode_window_prefs(R"({"workspaces": {
      "w2": {"tabOrder": ["table:", "superior:table", "superior:settings", "table:t9", 5],
             "activeTableId": "", "agentTabOrder": ["a", "", 3]},
      "w1": "not an object"}})");
  ASSERT_EQ(prefs.workspaces.size(), 1u);
  const auto& w = prefs.workspaces.at("w2");
  EXPECT_EQ(w.tab_order, (std::vector<ShellTab>{PageTab{ShellPage::Settings}, TableTab{"t9"}}));
  EXPECT_EQ(w.active_table_id, "");
  EXPECT_EQ(w.agent_tab_order, std::vector<std::string>{"a"});
}

TEST(WindowPrefs, WrittenFileReadsBackExceptTablesPageTabs) {
  WindowPrefs p;
  p.appearance = Appearance::Light;
  p.ui_zoom = 11;
  p.agent_panel_width = 480.0f;
  p.link_color = LinkColor::Ocean;
  p.skip_escalation_confirm = true;
  p.full_name = "Ada";
  p.time_zone = "Asia/Tokyo";
  p.table_freeze = {{"b", 3}, {"a", 1}};
  p.workspaces["ws_b"] = WorkspaceTabs{{TableTab{"t1"}, PageTab{ShellPage::Interfaces}}, "t1", {"draft_1"}};
  p.workspaces["ws_a"] = WorkspaceTabs{{PageTab{ShellPage::Tables}}, std::nullopt, {}};
  const std::string text = encode_window_prefs(p);
  EXPECT_NE(text.find("\"uiZoom\": 1.1,"), std::string::npos);
  EXPECT_NE(text.find("\"agentPanelWidth\": 480.0,"), std::string::npos);
  EXPECT_LT(text.find("\"ws_a\""), text.find("\"ws_b\""));
  EXPECT_TRUE(text.ends_with("}\n"));
  WindowPrefs back = decode_window_prefs(text);
  WindowPrefs expected = p;
  expected.workspaces["ws_a"].tab_order.clear();
  EXPECT_EQ(back, expected);

  auto dir = std::filesystem::temp_directory_path() / ("korvell-prefs-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(save_window_prefs(p, dir / kPrefsFileName));
  EXPECT_EQ(read_window_prefs(dir), expected);
  EXPECT_FALSE(std::filesystem::exists(dir / "gpui-prefs.json.tmp"));
  EXPECT_EQ(read_window_prefs(dir / "missing"), WindowPrefs{});
  EXPECT_EQ(read_window_prefs(std::nullopt), WindowPrefs{});
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace korvell::gpui
