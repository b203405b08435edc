#include <gtest/gtest.h>

#include "gpui/core/palette/palette.hpp"
#include "gpui/core/palette/palette_run.hpp"
#include "gpui/core/palette/palette_score.hpp"

namespace korvell::gpui {
namespace {

PaletteEntry row(std::string id, std::string title, PaletteSection section,
                 std::vector<std::string_view> keywords = {}) {
  PaletteEntry e;
  e.id = std::move(id);
  e.title = std::move(title);
  e.section = section;
  e.keywords = std::move(keywords);
  return e;
}

std::vector<std::string> ids_of(const std::vector<PaletteEntry>& entries) {
  std::vector<std::string> ids;
  for (const auto& e : entries) ids.push_back(e.id);
  return ids;
}

bool has(const std::vector<PaletteEntry>& entries, std::string_view id) {
  for (const auto& e : entries) {
    if (e.id == id) return true;
  }
  return false;
}

double total(const PaletteEntry& e, std::string_view query) {
  return palette_total(prepare_palette_entry(e), prepare_palette_query(query));
}

TEST(PaletteScore, ExactSubstringAndFuzzyScores) {
  const auto zoom = row("nav.zoom-in", "Zoom in", PaletteSection::View, {"magnify", "larger"});
  const auto import_csv =
      row("table.import-csv", "Import CSV\u2026", PaletteSection::Table, {"upload", "file", "rows"});
  struct Case {
    PaletteEntry entry;
    std::string query;
    double expected;
  };
  const Case cases[] = {
      {zoom, "zoom in", 3.0 + 0.99 * 0.9999},  // exact title, first letter differs in case
      {zoom, "zi", 0.99 * 0.9 * 0.9999},       // z at the start, i after a space
      {row("x", "Version control", PaletteSection::Panels, {"git"}), "git", 2.0 + 0.9},  // a keyword after a space
  };
  for (const auto& c : cases) EXPECT_NEAR(total(c.entry, c.query), c.expected, 1e-9) << c.query;
  // A word-start substring is worth 2, one inside a word 1.
  EXPECT_GE(total(import_csv, "csv"), 2.0);
  EXPECT_LT(total(row("y", "abccsv", PaletteSection::Table), "csv"), 2.0);
  EXPECT_GE(total(row("y", "abccsv", PaletteSection::Table), "csv"), 1.0);
  // "ic" finds "Import CSV…" through the fuzzy score alone.
  EXPECT_GT(total(import_csv, "ic"), 0.0);
  EXPECT_EQ(total(import_csv, "qqq"), 0.0);
}

TEST(PaletteScore, RepeatedLettersStayCheapThroughTheMemo) {
  const std::string title(200, 'a');
  EXPECT_GT(palette_score(to_u32(title), to_u32(std::string(20, 'a')), to_u32(title), to_u32(std::string(20, 'a'))),
            0.0);
}

TEST(PaletteRank, GroupsThresholdsAndOrder) {
  std::vector<PaletteEntry> entries{
      row("recent", "Orders", PaletteSection::Recent),
      row("help.x", "Zoom help", PaletteSection::Help),
      row("nav.zoom-in", "Zoom in", PaletteSection::View, {"magnify", "larger"}),
      row("nav.integration:z:", "Zz", PaletteSection::Integrations),
      row("nav.switch-table:1", "Orders", PaletteSection::Tables),
  };
  // The empty query keeps everything, in section order.
  auto all = rank_palette_entries(entries, "");
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[0].section, PaletteSection::Recent);
  EXPECT_EQ(all[1].section, PaletteSection::View);
  // One space is not empty: Recent disappears.
  for (const auto& g : rank_palette_entries(entries, " ")) EXPECT_NE(g.section, PaletteSection::Recent);
  // The best group comes first; an Integrations row needs more than 0.5.
  auto zoom = rank_palette_entries(entries, "zoom in");
  ASSERT_FALSE(zoom.empty());
  EXPECT_EQ(zoom[0].entries[0].id, "nav.zoom-in");
  auto z = rank_palette_entries(entries, "o");
  for (const auto& g : z) EXPECT_NE(g.section, PaletteSection::Integrations);
}

TEST(PaletteBuild, RowsFollowTheWindowState) {
  PaletteSources src;
  src.now_ms = 10 * 86'400'000LL;
  auto closed = build_palette_entries(src);
  EXPECT_FALSE(has(closed, "table.focus-search"));
  EXPECT_FALSE(has(closed, "grid.select-all-rows"));
  EXPECT_TRUE(has(closed, "help.diagnostic-bundle"));
  EXPECT_EQ(closed.front().id, "nav.toggle-sidebar");

  src.table_open = true;
  src.tables = {{"a", "Alpha", src.now_ms - 120'000}, {"b", "   ", 5}, {"c", "Gamma", src.now_ms - 120'000}};
  src.grid_columns =
      std::vector<PaletteSources::Column>{{"f1", "Name", false}, {"f2", " ", true}, {"f3", "Email", true}};
  src.chats = std::vector<PaletteSources::Chat>{{"c1", "  ", 1, src.now_ms - 7'200'000, {}}};
  src.ready_agent_kinds = std::vector<std::uint8_t>{0};
  src.bots = std::vector<PaletteSources::Bot>{{"b1", "Helper", 1}, {"b2", "Scout", 0, 10, 3}};
  src.recent_commands = {"nav.switch-table:gone", "nav.switch-table:c"};
  src.last_command = std::make_pair("nav.open-settings", "Settings\u2026");
  auto open = build_palette_entries(src);
  EXPECT_TRUE(has(open, "grid.select-all-rows"));
  EXPECT_FALSE(has(open, "grid.clear-selection"));
  EXPECT_FALSE(has(open, "nav.switch-table:b"));  // a blank name
  // Tables newest first; equal times keep the list order; ages in minutes.
  std::vector<std::string> tables;
  for (const auto& e : open) {
    if (e.section == PaletteSection::Tables) tables.push_back(e.id + "|" + e.detail.value_or(""));
  }
  EXPECT_EQ(tables, (std::vector<std::string>{"nav.switch-table:a|2m", "nav.switch-table:c|2m"}));
  // A blank column keeps its number but gets no jump row.
  EXPECT_TRUE(has(open, "grid.go-to-field:1"));
  EXPECT_FALSE(has(open, "grid.go-to-field:2"));
  EXPECT_TRUE(has(open, "grid.go-to-field:3"));
  EXPECT_TRUE(has(open, "table.run-column:f3"));
  EXPECT_TRUE(has(open, "table.rerun-column:f2"));
  // Bots only of ready programs; a blank chat title reads "New chat".
  EXPECT_FALSE(has(open, "agent.bot:b1"));
  EXPECT_TRUE(has(open, "agent.bot:b2"));
  for (const auto& e : open) {
    if (e.id == "agent.open:c1") {
      EXPECT_EQ(e.title, "New chat");
      EXPECT_EQ(e.detail, "2h");
    }
    if (e.id == "agent.bot:b2") {
      EXPECT_EQ(e.glyph, (PaletteGlyph{0, 3}));
    }
  }
  // Recent copies existing rows only; the repeat row carries the last title.
  std::size_t recent = 0;
  for (const auto& e : open) recent += e.section == PaletteSection::Recent ? 1 : 0;
  EXPECT_EQ(recent, 1u);
  EXPECT_EQ(open.back().id, "palette.repeat");
  EXPECT_EQ(open.back().detail, "Settings\u2026");
  src.has_selection = true;
  EXPECT_TRUE(has(build_palette_entries(src), "grid.clear-selection"));
}

TEST(PaletteBuild, AgesProvidersAndInterfaces) {
  const std::pair<std::int64_t, std::string> ages[] = {
      {3'599'000, "59m"}, {3'600'000, "1h"}, {86'399'999, "23h"}, {86'400'000, "1d"}, {-5, "0m"}};
  for (const auto& [age, text] : ages) EXPECT_EQ(palette_age_text(100'000'000 - age, 100'000'000), text);
  EXPECT_FALSE(palette_age_text(0, 5));

  ProviderPaletteInfo p{"prospeo", "Prospeo", "prospeo", true, {{"find_email", std::nullopt}}};
  EXPECT_EQ(ids_of(provider_palette_entries({p})),
            (std::vector<std::string>{"nav.integration:prospeo:", "nav.connect:prospeo", "nav.test-key:prospeo",
                                      "nav.integration:prospeo:find_email"}));
  EXPECT_EQ(ids_of(interface_palette_entries({{"i1", "Board"}, {"i2", "  "}}, true)),
            (std::vector<std::string>{"nav.new-interface", "nav.interface:i1"}));
  EXPECT_EQ(ids_of(interface_palette_entries({}, false)).size(), 0u);
}

std::vector<PaletteEntry> sample_rows() {
  return {row("nav.open-settings", "Settings\u2026", PaletteSection::Navigate),
          row("nav.toggle-sidebar", "Toggle sidebar", PaletteSection::Navigate),
          row("nav.zoom-in", "Zoom in", PaletteSection::View),
          row("nav.switch-table:t", "Orders", PaletteSection::Tables),
          row("settings.section:settings-nav-general", "General", PaletteSection::Settings)};
}

TEST(PaletteState, ScopesAndSelection) {
  Palette p(sample_rows());
  EXPECT_TRUE(p.has_results());
  ASSERT_EQ(p.row_count(), 5u);
  // Groups: Navigate(2), View(1), Tables(1), Settings(1); positions count headings.
  EXPECT_EQ(p.list_position(0), 1u);
  EXPECT_EQ(p.list_position(2), 4u);
  EXPECT_EQ(p.move_selection(true), (PaletteScroll{PaletteScroll::Kind::Position, 2}));
  EXPECT_EQ(p.move_selection(true), (PaletteScroll{PaletteScroll::Kind::Position, 4}));
  // Up onto the first row of a group shows its heading.
  p.move_selection(true);
  EXPECT_EQ(p.move_selection(false), (PaletteScroll{PaletteScroll::Kind::Position, 3}));
  for (int i = 0; i < 10; ++i) p.move_selection(true);
  EXPECT_EQ(p.selected(), 4u);
  for (int i = 0; i < 10; ++i) p.move_selection(false);
  EXPECT_EQ(p.selected(), 0u);

  // Navigate leaves out the settings row; Settings has it with View rows.
  p.select_scope(PaletteScope::Navigate);
  ASSERT_EQ(p.row_count(), 1u);
  EXPECT_EQ(p.row(0)->id, "nav.toggle-sidebar");
  p.select_scope(PaletteScope::Settings);
  EXPECT_EQ(p.row_count(), 3u);
  p.select_scope(PaletteScope::Actions);
  EXPECT_FALSE(p.has_results());
  EXPECT_FALSE(p.move_selection(true));
  // Five steps forward come back to All; back from All is Settings.
  p.select_scope(PaletteScope::All);
  for (int i = 0; i < 5; ++i) p.next_scope();
  EXPECT_EQ(p.scope(), PaletteScope::All);
  p.previous_scope();
  EXPECT_EQ(p.scope(), PaletteScope::Settings);
}

TEST(PaletteState, RanksOnlyWhenTheQueryChangesAndKeepsTheChosenRow) {
  Palette p(sample_rows());
  const auto ranked = p.rank_count();
  EXPECT_EQ(p.sync_query("zo").kind, PaletteScroll::Kind::Top);
  EXPECT_EQ(p.rank_count(), ranked + 1);
  EXPECT_EQ(p.sync_query("zo").kind, PaletteScroll::Kind::None);
  EXPECT_EQ(p.rank_count(), ranked + 1);
  EXPECT_TRUE(p.hover(0) == false);  // already selected: no redraw

  p.sync_query("");
  p.hover(3);
  const std::string chosen = p.row(3)->id;
  // A row arriving ahead of it moves it; the selection follows the row.
  EXPECT_TRUE(p.append_loaded_entries({row("nav.new-interface", "New interface", PaletteSection::Navigate)}));
  EXPECT_EQ(p.row(p.selected())->id, chosen);
  EXPECT_FALSE(p.append_loaded_entries({}));

  Palette empty({});
  EXPECT_FALSE(empty.has_results());
  empty.append_loaded_entries({row("nav.interface:i", "Board", PaletteSection::Interfaces)});
  EXPECT_TRUE(empty.has_results());
  EXPECT_EQ(empty.selected(), 0u);
}

TEST(PaletteView, KeyCapsAndIcons) {
  const std::pair<std::string, std::vector<std::string>> caps[] = {
      {"Escape", {"Esc"}},
      {"Mod+Shift+A", {"\u21e7", "\u2318", "A"}},
      {"Alt+Ctrl+X", {"\u2303", "\u2325", "X"}},
      {"Mod+Enter", {"\u2318", "Enter"}},
  };
  for (const auto& [chord, expected] : caps) EXPECT_EQ(palette_key_caps(chord), expected) << chord;
  EXPECT_EQ(palette_row_icon(row("whatever", "T", PaletteSection::Tables)), "icons/table-2.svg");
  EXPECT_EQ(palette_row_icon(row("palette.repeat", "R", PaletteSection::Navigate)), "icons/rotate-ccw.svg");
  EXPECT_EQ(palette_row_icon(row("table.rerun-column:f", "R", PaletteSection::Table)), "icons/refresh-cw.svg");
  EXPECT_EQ(palette_row_icon(row("odd", "R", PaletteSection::Navigate)), "icons/chevron-right.svg");
  EXPECT_EQ(palette_command_action("nav.zoom-in"), "korvell::ZoomIn");
  EXPECT_FALSE(palette_command_action("help.about"));
}

TEST(PaletteRun, RememberAndRepeat) {
  Shell shell;
  EXPECT_FALSE(remember_palette_choice(shell, "palette.repeat", "Repeat last command"));
  EXPECT_EQ(remember_palette_choice(shell, "nav.open-settings", "Settings\u2026"), "nav.open-settings");
  EXPECT_EQ(remember_palette_choice(shell, "palette.repeat", "Repeat last command"), "nav.open-settings");
  EXPECT_EQ(shell.last_palette_command->first, "nav.open-settings");
  for (int i = 0; i < 10; ++i) remember_recent_palette_command(shell, "nav.switch-table:" + std::to_string(i));
  remember_recent_palette_command(shell, "help.about");
  remember_recent_palette_command(shell, "nav.switch-table:5");
  ASSERT_EQ(shell.recent_palette_commands.size(), 8u);
  EXPECT_EQ(shell.recent_palette_commands.front(), "nav.switch-table:5");
  EXPECT_EQ(
      std::count(shell.recent_palette_commands.begin(), shell.recent_palette_commands.end(), "nav.switch-table:5"), 1);
}

TEST(PaletteRun, IdsChangeTheShell) {
  Shell shell;
  EXPECT_EQ(run_palette_command(shell, "nav.open-enrichments").page_viewed, ShellPage::Enrichments);
  EXPECT_FALSE(run_palette_command(shell, "nav.open-enrichments").page_viewed);
  EXPECT_EQ(shell.page, ShellPage::Enrichments);
  run_palette_command(shell, "nav.open-dashboards");
  run_palette_command(shell, "nav.open-dashboards");
  EXPECT_EQ(shell.page, ShellPage::Tables);

  run_palette_command(shell, "nav.integration:hunter");
  EXPECT_FALSE(shell.pending_integration);
  run_palette_command(shell, "nav.integration:hunter:");
  EXPECT_EQ(shell.pending_integration, std::make_pair(std::string("hunter"), std::string()));

  shell.page = ShellPage::Tables;
  for (const char* id : {"settings.section:settings-nav-profile", "settings.section:settings-nav-General",
                         "settings.section:general", "HELP.ABOUT", "nope"}) {
    EXPECT_EQ(run_palette_command(shell, id), PaletteRun{}) << id;
    EXPECT_EQ(shell.page, ShellPage::Tables) << id;
  }
  run_palette_command(shell, "settings.section:settings-nav-general");
  EXPECT_EQ(shell.page, ShellPage::Settings);
  EXPECT_EQ(shell.settings_section, 5);
  EXPECT_EQ(run_palette_command(shell, "help.check-updates").effect, PaletteEffect::CheckForUpdates);

  const std::pair<std::string, std::optional<std::uint64_t>> indices[] = {{"+3", 3},
                                                                          {"3", 3},
                                                                          {"-1", std::nullopt},
                                                                          {"", std::nullopt},
                                                                          {"+", std::nullopt},
                                                                          {"18446744073709551616", std::nullopt},
                                                                          {"1a", std::nullopt}};
  for (const auto& [text, value] : indices) EXPECT_EQ(parse_column_index(text), value) << text;
}

}  // namespace
}  // namespace korvell::gpui
