#include "gpui/core/palette/palette.hpp"

#include <algorithm>
#include <array>

namespace korvell::gpui {

namespace {

using S = PaletteSection;

struct FixedCommand {
  std::string_view id;
  std::string_view title;
  std::vector<std::string_view> keywords;
  std::optional<std::string_view> keys;
  S section;
  enum class Offered { Always, Table, Selection } offered;
};

const std::vector<FixedCommand>& fixed_commands() {
  using O = FixedCommand::Offered;
  static const std::vector<FixedCommand> table{
      {"nav.toggle-sidebar", "Toggle sidebar", {}, "Mod+B", S::Navigate, O::Always},
      {"nav.toggle-agent-panel", "Toggle agent panel", {}, "Mod+J", S::Navigate, O::Always},
      {"nav.open-settings", "Settings\u2026", {}, "Mod+,", S::Navigate, O::Always},
      {"nav.next-table-tab", "Next table tab", {}, "Mod+Shift+]", S::Navigate, O::Table},
      {"nav.prev-table-tab", "Previous table tab", {}, "Mod+Shift+[", S::Navigate, O::Table},
      {"nav.open-create-table", "New table", {"create"}, std::nullopt, S::Navigate, O::Always},
      {"nav.zoom-in", "Zoom in", {"magnify", "larger"}, "Mod+=", S::View, O::Always},
      {"nav.zoom-out", "Zoom out", {"smaller"}, "Mod+-", S::View, O::Always},
      {"nav.reset-zoom", "Reset zoom", {}, "Mod+0", S::View, O::Always},
      {"table.focus-search", "Find in table\u2026", {}, "Mod+F", S::Table, O::Table},
      {"table.open-filter", "Filter\u2026", {}, "Mod+Shift+F", S::Table, O::Table},
      {"table.open-sort", "Sort\u2026", {}, "Mod+Shift+S", S::Table, O::Table},
      {"table.open-fields", "Fields\u2026", {}, "Mod+Shift+L", S::Table, O::Table},
      {"table.import-csv", "Import CSV\u2026", {"upload", "file", "rows"}, std::nullopt, S::Table, O::Table},
      {"table.export-csv", "Export CSV\u2026", {"download", "file", "rows"}, std::nullopt, S::Table, O::Table},
      {"table.add-column", "Add column\u2026", {"field", "new"}, std::nullopt, S::Table, O::Table},
      {"table.run-all-columns",
       "Run all columns",
       {"enrich", "enrichment", "run", "waterfall"},
       std::nullopt,
       S::Table,
       O::Table},
      {"table.clear-filters", "Clear all filters", {}, std::nullopt, S::Table, O::Table},
      {"table.clear-sort", "Clear sort", {}, std::nullopt, S::Table, O::Table},
      {"panel.open-commit-timeline",
       "Version control",
       {"git", "history", "commits", "timeline"},
       "Mod+G",
       S::Panels,
       O::Always},
      {"nav.open-enrichments", "Enrichments", {}, "Mod+E", S::Navigate, O::Always},
      {"nav.open-integrations", "Integrations", {}, "Mod+I", S::Navigate, O::Always},
      {"nav.connect-provider", "Connect a provider\u2026", {"api key", "byok"}, std::nullopt, S::Navigate, O::Always},
      {"nav.open-dashboards", "Interfaces", {}, "Mod+D", S::Navigate, O::Always},
      {"nav.open-interface", "Open interface\u2026", {"dashboard"}, std::nullopt, S::Navigate, O::Always},
      {"panel.close-secondary", "Close panel", {}, "Escape", S::Panels, O::Always},
      {"grid.select-all-rows", "Select all loaded rows", {}, "Mod+Shift+A", S::Grid, O::Table},
      {"grid.clear-selection", "Clear selection", {}, "Escape", S::Grid, O::Selection},
      {"grid.toggle-row", "Toggle row", {}, "Space", S::Grid, O::Table},
      {"grid.open-record", "Open record", {"expand", "row", "details"}, "Mod+Enter", S::Grid, O::Table},
      {"help.about", "About Korvell", {"version"}, std::nullopt, S::Help, O::Always},
      {"help.contact-support", "Contact support", {"email", "help"}, std::nullopt, S::Help, O::Always},
      {"help.report-security-issue", "Report a security issue", {"vulnerability"}, std::nullopt, S::Help, O::Always},
      {"help.whats-new", "What's new", {"release notes", "changelog"}, std::nullopt, S::Help, O::Always},
      {"help.check-updates",
       "Check for updates\u2026",
       {"update", "upgrade", "version"},
       std::nullopt,
       S::Help,
       O::Always},
      {"help.third-party-notices",
       "Third-party notices",
       {"licenses", "open source"},
       std::nullopt,
       S::Help,
       O::Always},
      {"help.diagnostic-bundle",
       "Create diagnostic bundle\u2026",
       {"support", "debug"},
       std::nullopt,
       S::Help,
       O::Always},
  };
  return table;
}

PaletteEntry make_entry(std::string id, std::string title, S section) {
  PaletteEntry e;
  e.id = std::move(id);
  e.title = std::move(title);
  e.section = section;
  return e;
}

std::string trimmed(std::string_view s) {
  const auto b = s.find_first_not_of(" \t\r\n\f\v");
  if (b == std::string_view::npos) return {};
  const auto e = s.find_last_not_of(" \t\r\n\f\v");
  return std::string(s.substr(b, e - b + 1));
}

// Indices of `items` ordered by a time, newest first, ties in list order.
template <typename T, typename Time>
std::vector<std::size_t> newest_first(const std::vector<T>& items, Time time) {
  std::vector<std::size_t> order(items.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return time(items[a]) > time(items[b]); });
  return order;
}

}  // namespace

std::optional<std::string> palette_age_text(std::int64_t stored_ms, std::int64_t now_ms) {
  if (stored_ms <= 0) return std::nullopt;
  const std::int64_t age = std::max<std::int64_t>(0, now_ms - stored_ms);
  if (age < 3'600'000) return std::to_string(age / 60'000) + "m";
  if (age < 86'400'000) return std::to_string(age / 3'600'000) + "h";
  return std::to_string(age / 86'400'000) + "d";
}

std::vector<PaletteEntry> provider_palette_entries(const std::vector<ProviderPaletteInfo>& providers) {
  std::vector<PaletteEntry> rows;
  for (const auto& p : providers) {
    auto row = make_entry("nav.integration:" + p.id + ":", p.name, S::Integrations);
    row.keywords = {"integration", "provider"};
    row.logo = p.logo;
    rows.push_back(std::move(row));
    if (p.accepts_own_key) {
      auto connect = make_entry("nav.connect:" + p.id, "Connect " + p.name, S::Integrations);
      connect.logo = p.logo;
      rows.push_back(std::move(connect));
    }
    if (p.id == "prospeo" || p.id == "leadmagic") {
      auto test = make_entry("nav.test-key:" + p.id, "Test connection " + p.name, S::Integrations);
      test.keywords = {"key", "check"};
      test.logo = p.logo;
      rows.push_back(std::move(test));
    }
    for (const auto& m : p.methods) {
      auto method = make_entry("nav.integration:" + p.id + ":" + m.id, m.id + " \u00b7 " + p.name, S::Integrations);
      method.logo = m.logo ? *m.logo : p.logo;
      rows.push_back(std::move(method));
    }
  }
  return rows;
}

std::vector<PaletteEntry> build_palette_entries(const PaletteSources& src) {
  std::vector<PaletteEntry> list;
  using O = FixedCommand::Offered;
  for (const auto& c : fixed_commands()) {
    if (c.offered == O::Table && !src.table_open) continue;
    if (c.offered == O::Selection && !(src.table_open && src.has_selection)) continue;
    auto e = make_entry(std::string(c.id), std::string(c.title), c.section);
    e.keywords = c.keywords;
    e.keys = c.keys;
    list.push_back(std::move(e));
  }
  for (std::size_t i : newest_first(src.tables, [](const auto& t) { return t.updated_at_ms; })) {
    const auto& t = src.tables[i];
    if (trimmed(t.name).empty()) continue;
    auto e = make_entry("nav.switch-table:" + t.id, t.name, S::Tables);
    e.detail = palette_age_text(t.updated_at_ms, src.now_ms);
    list.push_back(std::move(e));
  }
  if (src.catalogue_providers) {
    for (auto& row : provider_palette_entries(*src.catalogue_providers)) list.push_back(std::move(row));
  }
  if (src.table_open && src.grid_columns) {
    for (const auto& col : *src.grid_columns) {
      if (!col.enrichment) continue;
      auto run = make_entry("table.run-column:" + col.field_id, "Run " + col.title, S::Table);
      run.keywords = {"enrich", "enrichment", "column"};
      auto rerun = make_entry("table.rerun-column:" + col.field_id, "Force re-run " + col.title, S::Table);
      rerun.keywords = run.keywords;
      list.push_back(std::move(run));
      list.push_back(std::move(rerun));
    }
    for (std::size_t i = 0; i < src.grid_columns->size(); ++i) {
      const auto& col = (*src.grid_columns)[i];
      if (trimmed(col.title).empty()) continue;
      auto jump = make_entry("grid.go-to-field:" + std::to_string(i + 1), col.title, S::Grid);
      jump.detail = "Field";
      jump.keywords = {"field", "column", "go to", "jump"};
      list.push_back(std::move(jump));
    }
  }
  // Agents: ready programs, bots of ready programs, then chats.
  const auto agent_row = [](std::string id, std::string title) {
    auto e = make_entry(std::move(id), std::move(title), S::Agents);
    e.keywords = {"agent", "chat"};
    return e;
  };
  std::vector<std::uint8_t> ready = src.ready_agent_kinds.value_or(std::vector<std::uint8_t>{});
  for (std::uint8_t kind : ready) {
    if (kind >= kAgentProgramCount) continue;
    const auto& program = agent_programs()[kind];
    auto e = agent_row("agent.new:" + std::string(program.slug), "New chat with " + std::string(program.name));
    e.glyph = {kGlyphAgentLogo, kind};
    list.push_back(std::move(e));
  }
  const auto bot_glyph = [](const PaletteSources::Bot& bot) {
    return PaletteGlyph{static_cast<std::uint8_t>(bot.avatar_style >= 10 ? 0 : bot.avatar_style), bot.avatar_colour};
  };
  if (src.bots) {
    for (const auto& bot : *src.bots) {
      if (std::find(ready.begin(), ready.end(), bot.agent_kind) == ready.end()) continue;
      if (trimmed(bot.name).empty()) continue;
      auto e = agent_row("agent.bot:" + bot.id, "New chat with " + bot.name);
      e.glyph = bot_glyph(bot);
      list.push_back(std::move(e));
    }
  }
  if (src.chats) {
    for (std::size_t i : newest_first(*src.chats, [](const auto& c) { return c.last_activity_ms; })) {
      const auto& chat = (*src.chats)[i];
      std::string title = trimmed(chat.title);
      auto e = agent_row("agent.open:" + chat.id, title.empty() ? "New chat" : title);
      e.detail = palette_age_text(chat.last_activity_ms, src.now_ms);
      e.glyph = {kGlyphAgentLogo, chat.agent_kind};
      if (chat.bot_id && src.bots) {
        for (const auto& bot : *src.bots) {
          if (bot.id == *chat.bot_id) e.glyph = bot_glyph(bot);
        }
      }
      list.push_back(std::move(e));
    }
  }
  for (std::uint8_t section : src.settings_sections) {
    if (section >= kSettingsSectionCount) continue;
    auto e = make_entry("settings.section:" + settings_nav_id(section), std::string(settings_sections()[section].title),
                        S::Settings);
    e.keywords = {"settings"};
    e.glyph = {kGlyphSettingsIcon, section};
    list.push_back(std::move(e));
  }
  for (const auto& w : src.workspaces) {
    if (w.active) continue;
    auto e = make_entry("workspace.switch:" + w.id, "Switch to " + w.name, S::Workspaces);
    e.keywords = {"workspace"};
    list.push_back(std::move(e));
  }
  for (const auto& w : src.cloud_workspaces) {
    if (w.active) continue;
    auto e = make_entry("workspace.cloud:" + w.id, "Switch to " + w.name, S::Workspaces);
    e.keywords = {"workspace"};
    list.push_back(std::move(e));
  }
  if (src.offers_create_workspace) {
    auto e = make_entry("workspace.create", "Create workspace\u2026", S::Workspaces);
    e.keywords = {"workspace", "new"};
    list.push_back(std::move(e));
  }
  // Recent: copies of rows built so far, most recent first.
  std::vector<PaletteEntry> recent;
  for (const auto& id : src.recent_commands) {
    auto it = std::find_if(list.begin(), list.end(), [&](const PaletteEntry& e) { return e.id == id; });
    if (it == list.end()) continue;
    PaletteEntry copy = *it;
    copy.section = S::Recent;
    recent.push_back(std::move(copy));
  }
  for (auto& r : recent) list.push_back(std::move(r));
  if (src.last_command) {
    auto e = make_entry("palette.repeat", "Repeat last command", S::Navigate);
    e.detail = src.last_command->second;
    e.keywords = {"again", "redo"};
    list.push_back(std::move(e));
  }
  if (src.cached_workspace_providers) {
    std::erase_if(list, [](const PaletteEntry& e) { return e.section == S::Integrations; });
    for (auto& row : provider_palette_entries(*src.cached_workspace_providers)) list.push_back(std::move(row));
  }
  return list;
}

std::vector<PaletteEntry> interface_palette_entries(const std::vector<InterfacePaletteInfo>& interfaces,
                                                    bool may_create) {
  std::vector<PaletteEntry> rows;
  if (may_create) {
    auto e = make_entry("nav.new-interface", "New interface", S::Navigate);
    e.keywords = {"dashboard", "create"};
    rows.push_back(std::move(e));
  }
  for (const auto& i : interfaces) {
    if (trimmed(i.name).empty()) continue;
    auto e = make_entry("nav.interface:" + i.id, i.name, S::Interfaces);
    e.keywords = {"interface", "dashboard"};
    rows.push_back(std::move(e));
  }
  return rows;
}

std::optional<std::string_view> palette_command_action(std::string_view id) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 15> kDispatched{{
      {"nav.zoom-in", "korvell::ZoomIn"},
      {"nav.zoom-out", "korvell::ZoomOut"},
      {"nav.reset-zoom", "korvell::ResetZoom"},
      {"table.open-filter", "korvell::OpenFilter"},
      {"table.open-fields", "korvell::OpenFields"},
      {"table.open-sort", "korvell::OpenSort"},
      {"nav.toggle-sidebar", "korvell::ToggleSidebar"},
      {"nav.next-table-tab", "korvell::NextTableTab"},
      {"nav.prev-table-tab", "korvell::PrevTableTab"},
      {"table.focus-search", "korvell::FocusSearch"},
      {"grid.select-all-rows", "korvell::SelectAllRows"},
      {"grid.toggle-row", "korvell::ToggleRow"},
      {"grid.open-record", "korvell::ExpandRow"},
      {"nav.toggle-agent-panel", "korvell::ToggleAgent"},
      {"panel.close-secondary", "korvell::ClosePanel"},
  }};
  for (const auto& [from, action] : kDispatched) {
    if (from == id) return action;
  }
  return std::nullopt;
}

std::string_view palette_row_icon(const PaletteEntry& entry) {
  if (entry.glyph.tag == kGlyphSettingsIcon && entry.glyph.payload < kSettingsSectionCount) {
    return settings_sections()[entry.glyph.payload].icon;
  }
  if (entry.section == S::Tables) return "icons/table-2.svg";
  if (entry.section == S::Interfaces) return "icons/layout-dashboard.svg";
  if (entry.section == S::Integrations) return "icons/plug.svg";
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 38> kById{{
      {"nav.toggle-sidebar", "icons/panel-left.svg"},
      {"nav.toggle-agent-panel", "icons/message-square.svg"},
      {"nav.open-settings", "icons/settings.svg"},
      {"nav.next-table-tab", "icons/chevron-right.svg"},
      {"nav.prev-table-tab", "icons/chevron-left.svg"},
      {"nav.open-create-table", "icons/plus.svg"},
      {"nav.zoom-in", "icons/zoom-in.svg"},
      {"nav.zoom-out", "icons/zoom-out.svg"},
      {"nav.reset-zoom", "icons/rotate-ccw.svg"},
      {"palette.repeat", "icons/rotate-ccw.svg"},
      {"table.focus-search", "icons/search.svg"},
      {"table.open-filter", "icons/list-filter.svg"},
      {"table.open-sort", "icons/arrow-up-down.svg"},
      {"table.open-fields", "icons/columns-3.svg"},
      {"table.import-csv", "icons/upload.svg"},
      {"table.export-csv", "icons/file-down.svg"},
      {"table.add-column", "icons/plus.svg"},
      {"table.run-all-columns", "icons/play.svg"},
      {"table.clear-filters", "icons/funnel-x.svg"},
      {"table.clear-sort", "icons/x.svg"},
      {"panel.open-commit-timeline", "icons/git-branch.svg"},
      {"nav.open-enrichments", "icons/layers.svg"},
      {"nav.open-integrations", "icons/plug.svg"},
      {"nav.connect-provider", "icons/plug.svg"},
      {"nav.open-dashboards", "icons/layout-dashboard.svg"},
      {"nav.open-interface", "icons/layout-dashboard.svg"},
      {"panel.close-secondary", "icons/panel-right.svg"},
      {"grid.select-all-rows", "icons/check-check.svg"},
      {"grid.clear-selection", "icons/square.svg"},
      {"grid.toggle-row", "icons/square-check.svg"},
      {"grid.open-record", "icons/panel-right.svg"},
      {"help.about", "icons/info.svg"},
      {"help.contact-support", "icons/mail.svg"},
      {"help.report-security-issue", "icons/shield-alert.svg"},
      {"help.whats-new", "icons/megaphone.svg"},
      {"help.check-updates", "icons/refresh-cw.svg"},
      {"help.third-party-notices", "icons/file-text.svg"},
      {"help.diagnostic-bundle", "icons/file-down.svg"},
  }};
  for (const auto& [id, icon] : kById) {
    if (id == entry.id) return icon;
  }
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kByPrefix{{
      {"table.run-column:", "icons/play.svg"},
      {"table.rerun-column:", "icons/refresh-cw.svg"},
      {"grid.go-to-field:", "icons/columns-3.svg"},
      {"nav.switch-table:", "icons/table-2.svg"},
  }};
  for (const auto& [prefix, icon] : kByPrefix) {
    if (entry.id.starts_with(prefix)) return icon;
  }
  return "icons/chevron-right.svg";
}

std::vector<std::string> palette_key_caps(std::string_view chord) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= chord.size(); ++i) {
    if (i == chord.size() || chord[i] == '+') {
      parts.push_back(chord.substr(start, i - start));
      start = i + 1;
    }
  }
  std::string_view key = parts.back();
  parts.pop_back();
  std::vector<std::string> caps;
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kMods{
      {{"Ctrl", "\u2303"}, {"Alt", "\u2325"}, {"Shift", "\u21e7"}, {"Mod", "\u2318"}}};
  for (const auto& [name, glyph] : kMods) {
    if (std::find(parts.begin(), parts.end(), name) != parts.end()) caps.emplace_back(glyph);
  }
  caps.emplace_back(key == "Escape" ? "Esc" : key);
  return caps;
}

// ---- Palette ----

Palette::Palette(std::vector<PaletteEntry> entries) : entries_(std::move(entries)) {
  add_prepared(0);
  refilter();
  has_results_ = row_count() > 0;
}

void Palette::add_prepared(std::size_t from) {
  for (std::size_t i = from; i < entries_.size(); ++i) prepared_.push_back(prepare_palette_entry(entries_[i]));
  ++rows_version_;
}

void Palette::refilter() {
  RankKey key{query_, scope_, rows_version_};
  if (ranked_for_ == key) return;
  std::vector<const PaletteEntry*> scoped;
  std::vector<const PreparedEntry*> prepared;
  std::vector<std::uint32_t> index;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (!entry_in_scope(entries_[i], scope_)) continue;
    scoped.push_back(&entries_[i]);
    prepared.push_back(&prepared_[i]);
    index.push_back(static_cast<std::uint32_t>(i));
  }
  groups_ = rank_palette_rows(scoped, prepared, query_);
  // Rows are stored as entry indices from here on.
  group_rows_.clear();
  for (auto& g : groups_) {
    for (auto& r : g.rows) {
      r = index[r];
      group_rows_.push_back(r);
    }
  }
  ranked_for_ = std::move(key);
  ++rank_count_;
}

std::size_t Palette::row_count() const { return group_rows_.size(); }

const PaletteEntry* Palette::row(std::size_t k) const {
  return k < group_rows_.size() ? &entries_[group_rows_[k]] : nullptr;
}

std::size_t Palette::list_position(std::size_t k) const {
  std::size_t before = 0;
  std::size_t headings = 0;
  for (const auto& g : groups_) {
    ++headings;
    if (k < before + g.rows.size()) break;
    before += g.rows.size();
  }
  return k + headings;
}

PaletteScroll Palette::sync_query(const std::string& text) {
  if (text == query_) return {};
  query_ = text;
  refilter();
  has_results_ = row_count() > 0;
  selected_ = 0;
  return {PaletteScroll::Kind::Top};
}

PaletteScroll Palette::select_scope(PaletteScope scope) {
  scope_ = scope;
  refilter();
  has_results_ = row_count() > 0;
  selected_ = 0;
  return {PaletteScroll::Kind::Top};
}

PaletteScroll Palette::next_scope() {
  return select_scope(static_cast<PaletteScope>((static_cast<std::size_t>(scope_) + 1) % kPaletteScopeCount));
}

PaletteScroll Palette::previous_scope() {
  return select_scope(
      static_cast<PaletteScope>((static_cast<std::size_t>(scope_) + kPaletteScopeCount - 1) % kPaletteScopeCount));
}

std::optional<PaletteScroll> Palette::move_selection(bool down) {
  const std::size_t total = row_count();
  if (total == 0) return std::nullopt;
  if (!has_results_) {
    has_results_ = true;
    selected_ = 0;
    return PaletteScroll{PaletteScroll::Kind::Top};
  }
  if (down) {
    selected_ = std::min(selected_ + 1, total - 1);
  } else if (selected_ > 0) {
    --selected_;
  }
  if (selected_ == 0) return PaletteScroll{PaletteScroll::Kind::Top};
  std::size_t position = list_position(selected_);
  if (!down) {
    // Onto the first row of a group: show that group's heading.
    std::size_t start = 0;
    for (const auto& g : groups_) {
      if (start == selected_) {
        --position;
        break;
      }
      start += g.rows.size();
      if (start > selected_) break;
    }
  }
  return PaletteScroll{PaletteScroll::Kind::Position, position};
}

bool Palette::hover(std::size_t k) {
  if (k >= row_count()) return false;
  if (has_results_ && selected_ == k) return false;
  has_results_ = true;
  selected_ = k;
  return true;
}

bool Palette::append_loaded_entries(std::vector<PaletteEntry> rows) {
  if (rows.empty()) return false;
  std::optional<std::uint32_t> kept;
  if (has_results_ && selected_ < group_rows_.size()) kept = group_rows_[selected_];
  const std::size_t from = entries_.size();
  for (auto& r : rows) entries_.push_back(std::move(r));
  add_prepared(from);
  refilter();
  const bool had = has_results_;
  if (row_count() == 0) {
    has_results_ = false;
    selected_ = 0;
    return true;
  }
  if (!had) {
    has_results_ = true;
    selected_ = 0;
  } else if (kept) {
    auto it = std::find(group_rows_.begin(), group_rows_.end(), *kept);
    selected_ = it == group_rows_.end() ? 0 : static_cast<std::size_t>(it - group_rows_.begin());
  }
  return true;
}

void Palette::replace_integrations(std::vector<PaletteEntry> rows) {
  std::optional<PaletteEntry> kept;
  if (has_results_ && selected_ < group_rows_.size()) kept = entries_[group_rows_[selected_]];
  std::vector<PaletteEntry> remaining;
  std::vector<PreparedEntry> prepared;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].section == S::Integrations) continue;
    remaining.push_back(std::move(entries_[i]));
    prepared.push_back(std::move(prepared_[i]));
  }
  entries_ = std::move(remaining);
  prepared_ = std::move(prepared);
  const std::size_t from = entries_.size();
  for (auto& r : rows) entries_.push_back(std::move(r));
  add_prepared(from);
  refilter();
  has_results_ = row_count() > 0;
  selected_ = 0;
  if (kept && has_results_) {
    for (std::size_t k = 0; k < group_rows_.size(); ++k) {
      if (entries_[group_rows_[k]] == *kept) selected_ = k;
    }
  }
}

}  // namespace korvell::gpui
