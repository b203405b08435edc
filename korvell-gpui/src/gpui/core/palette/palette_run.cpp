#include "gpui/core/palette/palette_run.hpp"

#include <algorithm>
#include <array>
#include <charconv>

#include "gpui/core/palette/palette_entry.hpp"
#include "gpui/core/shell/shell_commands.hpp"
#include "gpui/core/shell/tab_order.hpp"

namespace korvell::gpui {

namespace {

constexpr std::array<std::string_view, 3> kRecentPrefixes{"nav.switch-table:", "agent.open:", "settings.section:"};

std::optional<std::string_view> after(std::string_view id, std::string_view prefix) {
  if (!id.starts_with(prefix)) return std::nullopt;
  return id.substr(prefix.size());
}

}  // namespace

void remember_recent_palette_command(Shell& shell, const std::string& id) {
  const bool kept = std::any_of(kRecentPrefixes.begin(), kRecentPrefixes.end(),
                                [&](std::string_view p) { return id.starts_with(p); });
  if (!kept) return;
  auto& list = shell.recent_palette_commands;
  std::erase(list, id);
  list.insert(list.begin(), id);
  if (list.size() > kRecentPaletteCommands) list.resize(kRecentPaletteCommands);
}

std::optional<std::string> remember_palette_choice(Shell& shell, const std::string& id, const std::string& title) {
  const auto before = shell.last_palette_command;
  if (id != "palette.repeat") shell.last_palette_command = std::make_pair(id, title);
  remember_recent_palette_command(shell, id);
  if (id == "palette.repeat") {
    if (!before) return std::nullopt;
    return before->first;
  }
  return id;
}

std::optional<ShellPage> open_page(Shell& shell, ShellPage page) { return show_page(shell, page); }

std::optional<std::uint64_t> parse_column_index(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::uint8_t> find_settings_section(const std::vector<std::uint8_t>& visible, std::string_view nav_id) {
  for (std::uint8_t s : visible) {
    if (s < kSettingsSectionCount && settings_nav_id(s) == nav_id) return s;
  }
  return std::nullopt;
}

std::vector<std::uint8_t> visible_settings_sections(const Shell& shell) {
  // Signed out, the rail shows the sections that need no account: the
  // device's own preferences, data and agents.
  static constexpr std::array<std::uint8_t, 11> kLocal{1, 2, 5, 6, 7, 13, 14, 15, 16, 17, 18};
  static constexpr std::array<std::uint8_t, 14> kSignedIn{0, 1, 2, 3, 4, 5, 6, 7, 13, 14, 15, 16, 17, 18};
  if (shell.account_identity) return {kSignedIn.begin(), kSignedIn.end()};
  return {kLocal.begin(), kLocal.end()};
}

PaletteRun run_palette_command(Shell& shell, const std::string& id) {
  PaletteRun run;
  const std::string_view v = id;
  // Exact ids first, then the prefixes.
  if (v == "help.about") return {PaletteEffect::About};
  if (v == "help.whats-new") return {PaletteEffect::WhatsNew};
  if (v == "help.contact-support") return {PaletteEffect::ContactSupport};
  if (v == "help.report-security-issue") return {PaletteEffect::SecurityReport};
  if (v == "help.third-party-notices") return {PaletteEffect::ThirdPartyNotices};
  if (v == "help.check-updates") return {PaletteEffect::CheckForUpdates};
  if (v == "help.diagnostic-bundle") return {PaletteEffect::DiagnosticBundle};
  if (v == "nav.open-enrichments") return {PaletteEffect::None, open_page(shell, ShellPage::Enrichments)};
  if (v == "nav.open-integrations" || v == "nav.connect-provider") {
    return {PaletteEffect::None, open_page(shell, ShellPage::Integrations)};
  }
  if (v == "panel.open-commit-timeline") return {PaletteEffect::None, open_page(shell, ShellPage::VersionControl)};
  if (v == "nav.open-settings") return {PaletteEffect::None, open_page(shell, ShellPage::Settings)};
  if (v == "nav.open-dashboards") {
    shell.pending_interface.reset();
    if (std::find(shell.page_tabs.begin(), shell.page_tabs.end(), ShellPage::Interfaces) == shell.page_tabs.end()) {
      shell.page_tabs.push_back(ShellPage::Interfaces);
      shell.tabs.push_back(PageTab{ShellPage::Interfaces});
    }
    shell.page = shell.page == ShellPage::Interfaces ? ShellPage::Tables : ShellPage::Interfaces;
    return run;
  }
  if (v == "nav.open-interface") {
    shell.interface_error.reset();
    shell.pending_interface.reset();
    return {PaletteEffect::None, open_page(shell, ShellPage::Interfaces)};
  }
  if (v == "nav.open-create-table") return {PaletteEffect::NewTable};
  if (v == "grid.clear-selection") {
    if (shell.grid) shell.grid->selection = RowSelection{};
    return run;
  }
  if (auto arg = after(v, "nav.connect:")) {
    shell.pending_connect_provider = std::string(*arg);
    return {PaletteEffect::None, open_page(shell, ShellPage::Integrations)};
  }
  if (auto arg = after(v, "nav.test-key:")) {
    shell.pending_key_test_provider = std::string(*arg);
    return {PaletteEffect::None, open_page(shell, ShellPage::Integrations)};
  }
  if (auto arg = after(v, "nav.integration:")) {
    const auto colon = arg->find(':');
    if (colon == std::string_view::npos) return run;
    shell.pending_integration = std::make_pair(std::string(arg->substr(0, colon)), std::string(arg->substr(colon + 1)));
    return {PaletteEffect::None, open_page(shell, ShellPage::Integrations)};
  }
  if (auto arg = after(v, "nav.switch-table:")) {
    if (!shell.workspace.is_open()) return run;
    const auto& tables = shell.workspace.tables;
    for (std::size_t i = 0; i < tables.size(); ++i) {
      if (tables[i].id != *arg) continue;
      if (std::none_of(shell.tabs.begin(), shell.tabs.end(), [&](const ShellTab& t) {
            const auto* table = std::get_if<TableTab>(&t);
            return table != nullptr && table->table_id == *arg;
          })) {
        shell.tabs.push_back(TableTab{std::string(*arg)});
      }
      shell.page = ShellPage::Tables;
      switch_to_table_tab(shell, i);
      return run;
    }
    return run;
  }
  if (auto arg = after(v, "grid.go-to-field:")) {
    if (!parse_column_index(*arg) || !shell.grid) return run;
    return {PaletteEffect::FocusGrid};
  }
  if (auto arg = after(v, "nav.interface:")) {
    shell.interface_error.reset();
    shell.pending_interface = std::string(*arg);
    return {PaletteEffect::None, open_page(shell, ShellPage::Interfaces)};
  }
  if (auto arg = after(v, "agent.new:")) {
    const auto kind = parse_agent_provider_kind(*arg);
    if (!kind || !shell.agent_runtime) return run;
    const auto& ready = shell.agent_runtime->available_adapters;
    if (std::find(ready.begin(), ready.end(), *kind) == ready.end()) return run;
    shell.agent_panel_open = true;
    shell.new_chat_request = *kind;
    return run;
  }
  if (auto arg = after(v, "agent.open:")) {
    shell.agent_panel_open = true;
    for (const auto& chat : shell.chats) {
      if (chat.id == *arg) shell.selected_chat = chat.id;
    }
    return run;
  }
  if (auto arg = after(v, "settings.section:")) {
    if (auto section = find_settings_section(visible_settings_sections(shell), *arg)) {
      shell.settings_section = *section;
      shell.pending_settings_section = *section;
      return {PaletteEffect::None, open_page(shell, ShellPage::Settings)};
    }
    return run;
  }
  return run;
}

PaletteSources palette_sources(const Shell& shell, std::int64_t now_ms) {
  PaletteSources src;
  src.now_ms = now_ms < 0 ? 0 : now_ms;
  const bool any_table_tab = std::any_of(shell.tabs.begin(), shell.tabs.end(),
                                         [](const ShellTab& t) { return std::holds_alternative<TableTab>(t); });
  src.table_open = shell.active_table_entry() != nullptr && any_table_tab;
  src.has_selection = shell.grid && shell.grid->selection.chosen_rows > 0;
  if (shell.workspace.is_open()) {
    for (const auto& t : shell.workspace.tables) src.tables.push_back({t.id, t.name, t.updated_at_utc_ms});
  }
  if (shell.agent_runtime) src.ready_agent_kinds = shell.agent_runtime->available_adapters;
  if (shell.chat_list_loaded) {
    src.chats.emplace();
    for (const auto& c : shell.chats)
      src.chats->push_back({c.id, c.title, c.agent_kind, c.created_at_utc_ms, c.bot_id});
  }
  src.settings_sections = visible_settings_sections(shell);
  src.recent_commands = shell.recent_palette_commands;
  src.last_command = shell.last_palette_command;
  return src;
}

void close_popovers_for_palette(Shell& shell) {
  shell.panel_flags.filter = shell.panel_flags.sort = shell.panel_flags.fields = false;
}

}  // namespace korvell::gpui
