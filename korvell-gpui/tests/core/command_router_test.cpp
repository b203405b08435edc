#include <gtest/gtest.h>

#include "gpui/core/commands/binding_table.hpp"
#include "gpui/core/commands/command.hpp"
#include "gpui/core/commands/command_router.hpp"
#include "gpui/core/commands/menu_bar.hpp"

namespace korvell::gpui {
namespace {

TEST(Commands, NamesAndBuilding) {
  EXPECT_EQ(command_name(Command::MoveAgentTabRight), "korvell::MoveAgentTabRight");
  EXPECT_EQ(command_name(Command::MoveAgentTabRight).size(), 26u);
  for (std::size_t i = 0; i < kCommandCount; ++i) {
    auto c = static_cast<Command>(i);
    EXPECT_EQ(command_from_name(command_name(c)), c);
  }
  // The JSON value given to the builder is never read.
  EXPECT_EQ(build_command("korvell::ZoomIn", nullptr), Command::ZoomIn);
  EXPECT_EQ(build_command("korvell::ZoomIn", true), Command::ZoomIn);
  EXPECT_EQ(build_command("korvell::ZoomIn", std::string("{}")), Command::ZoomIn);
  EXPECT_NE(Command::ZoomIn, Command::ZoomOut);
  EXPECT_FALSE(command_from_name("korvell::Nope"));
  EXPECT_FALSE(command_from_name("ZoomIn"));
}

TEST(Commands, EveryBindingParsesAndNamesAnAction) {
  auto bindings = build_bindings(binding_table());
  ASSERT_TRUE(bindings);
  ASSERT_EQ(bindings->size(), 85u);
  for (const auto& b : *bindings) {
    EXPECT_TRUE(command_from_name(b.action) || b.action == input_action::kPaste) << b.action;
  }
  EXPECT_FALSE(build_bindings({{"secondary-", "", "korvell::Quit"}}));
  EXPECT_FALSE(build_bindings({{"q", "A >", "korvell::Quit"}}));
  EXPECT_EQ(menu_key_cap(*bindings, "korvell::Quit"), "Ctrl+Q");
  EXPECT_EQ(menu_key_cap(*bindings, "korvell::About"), "");
}

// The focus chain of a case: the contexts of each node, root first.
std::vector<KeyNode> chain(std::initializer_list<std::initializer_list<const char*>> nodes) {
  std::vector<KeyNode> out;
  for (auto node : nodes) {
    KeyNode n;
    for (const char* c : node) n.contexts.insert(c);
    out.push_back(std::move(n));
  }
  return out;
}

std::string first_action(const CommandRouter& router, std::string_view key, const std::vector<KeyNode>& nodes) {
  auto candidates = router.candidates(*parse_keystroke(key), nodes);
  return candidates.empty() ? "" : candidates.front();
}

TEST(CommandRouter, TheInnermostContextWins) {
  CommandRouter router(*build_bindings(binding_table()));
  struct Case {
    std::string key;
    std::vector<KeyNode> chain;
    std::string action;
  };
  const Case cases[] = {
      {"escape", chain({{"Shell"}, {"DataTable"}}), "korvell::CellEscape"},
      {"escape", chain({{"Shell"}, {"ExpandedEditor"}, {"Input"}}), "korvell::CancelExpandedCell"},
      {"escape", chain({{"Shell"}, {"FilterForm"}}), "korvell::FormEscape"},
      {"escape", chain({{"Shell"}, {"FilterForm"}, {"List"}}), "korvell::FormEscape"},
      {"escape", chain({{"Shell"}, {"AgentSlash"}, {"Input"}}), "korvell::SlashClose"},
      {"escape", chain({{"Shell"}, {"InterfaceDashboard"}}), "korvell::CancelInterfaceEdit"},
      {"escape", chain({{"Shell"}}), "korvell::ClosePanel"},
      {"escape", chain({{"Shell"}, {"Input"}}), ""},
      {"secondary-enter", chain({{"Shell"}, {"FilterForm"}, {"Popover"}}), "korvell::FormAddRow"},
      {"secondary-enter", chain({{"Shell"}, {"FilterForm"}, {"Input"}}), "korvell::FormAddRow"},
      {"secondary-enter", chain({{"Shell"}, {"ExpandedEditor"}, {"Input"}}), "korvell::SaveExpandedCell"},
      {"secondary-enter", chain({{"Shell"}, {"DataTable"}}), "korvell::ExpandRow"},
      {"secondary-enter", chain({{"Shell"}, {"DataTable"}, {"Input"}}), ""},
      {"secondary-z", chain({{"Shell"}, {"Input"}}), ""},
      {"secondary-z", chain({{"Shell"}}), "korvell::UndoTableChange"},
      {"secondary-=", chain({{"Shell"}}), "korvell::ZoomIn"},
      {"secondary-shift-+", chain({{"Shell"}}), "korvell::ZoomIn"},
      {"secondary-shift-}", chain({{"Shell"}}), "korvell::NextTableTab"},
      {"secondary-shift-{", chain({{"Shell"}}), "korvell::PrevTableTab"},
      {"shift-+", chain({{"Shell"}, {"FilterForm"}}), "korvell::FormAddRow"},
      {"space", chain({{"Shell"}, {"DataTable"}}), "korvell::ToggleRow"},
  };
  for (const auto& c : cases) EXPECT_EQ(first_action(router, c.key, c.chain), c.action) << c.key;
}

TEST(CommandRouter, ADecliningHandlerLetsTheKeyMoveOn) {
  CommandRouter router(*build_bindings(binding_table()));
  std::vector<std::string> ran;
  ActionHandlers grid;
  grid.on("korvell::CellEscape", [&] {
    ran.push_back("grid");
    return false;  // nothing to end in the grid
  });
  ActionHandlers shell;
  shell.on("korvell::ClosePanel", [&] {
    ran.push_back("shell");
    return true;
  });
  auto nodes = chain({{"Shell"}, {"DataTable"}});
  nodes[0].handlers = &shell;
  nodes[1].handlers = &grid;
  EXPECT_TRUE(router.dispatch_key(*parse_keystroke("escape"), nodes));
  EXPECT_EQ(ran, (std::vector<std::string>{"grid", "shell"}));

  // Menu actions go the same way; globals answer last.
  bool quit = false;
  router.on_global("korvell::Quit", [&] { quit = true; });
  EXPECT_TRUE(router.dispatch_action("korvell::Quit", nodes));
  EXPECT_TRUE(quit);
  EXPECT_FALSE(router.dispatch_action("korvell::CellUp", nodes));
}

TEST(MenuBar, MenusInOrder) {
  const auto& menus = menu_bar();
  ASSERT_EQ(menus.size(), 4u);
  EXPECT_EQ(menus[3].entries[4].title, "Check for Updates\u2026");
  EXPECT_TRUE(menus[3].entries[6].is_separator());
  EXPECT_EQ(menus[1].entries[5].action, "input::Paste");
  EXPECT_EQ(menus[1].entries[5].edit_role, EditRole::Paste);
}

}  // namespace
}  // namespace korvell::gpui
