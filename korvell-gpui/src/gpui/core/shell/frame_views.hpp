// The window frame as view models: the sidebar, the title bar and the status
// bar, each built from the Shell on every refresh. The widgets apply them and
// report clicks by element id; nothing here changes the Shell.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gpui/core/shell/shell_state.hpp"

namespace korvell::gpui {

struct ButtonView {
  std::string id;
  std::string label;
  std::string tooltip;
  bool operator==(const ButtonView&) const = default;
};

struct SidebarTableRow {
  std::string table_id;
  std::string name;
  bool current = false;
  bool forked = false;
  bool operator==(const SidebarTableRow&) const = default;
};

struct SidebarErrorCard {
  std::string detail;
  std::vector<ButtonView> buttons;  // in order: notice buttons, then sign-in
  std::vector<std::string> notes;
  bool operator==(const SidebarErrorCard&) const = default;
};

struct SidebarUpdateCard {
  std::string version_text;     // "Update to {}"
  std::string restart_tooltip;  // "Korvell {} is downloaded and verified"
  bool operator==(const SidebarUpdateCard&) const = default;
};

struct SidebarVersionLine {
  std::string text;
  bool check_button = false;
  bool operator==(const SidebarVersionLine&) const = default;
};

struct SidebarView {
  bool visible = false;
  std::string workspace_label;
  std::vector<SidebarTableRow> tables;
  std::optional<SidebarErrorCard> error;
  std::optional<SidebarUpdateCard> update_card;
  std::optional<SidebarVersionLine> version_line;
  std::string account_kind_label;  // "Local" or "Cloud"
  bool operator==(const SidebarView&) const = default;
};

SidebarView render_sidebar(const Shell& shell, std::string_view running_version);
// "v" + version and the update status of the version line.
SidebarVersionLine sidebar_version_line(const UpdateStatus& status, std::string_view running_version);

struct TitleButtonView {
  std::string id;
  std::string icon;
  bool active = false;
  std::string tooltip;
  std::string command;  // the window command it runs; empty for the star
  bool tools_group = false;
  bool operator==(const TitleButtonView&) const = default;
};
// The key cap of an action's binding ("Ctrl+E"), empty without one.
using KeyCapOf = std::function<std::string(std::string_view action)>;
std::vector<TitleButtonView> render_title_bar(const Shell& shell, const KeyCapOf& key_cap);

struct StatusItemView {
  enum class Kind { Text, Button, Dropdown };
  std::string id;
  Kind kind = Kind::Text;
  std::string text;
  std::string tooltip;
  std::string icon;
  std::string look;  // run item: "progress", "ended", "failed", "attention"
  bool operator==(const StatusItemView&) const = default;
};
std::vector<StatusItemView> render_status_bar(const Shell& shell);

// Pieces of the status bar, each tested on its own.
std::string status_run_text(const TableRunSnapshot& run);
std::string status_run_look(const TableRunSnapshot& run);
std::optional<std::string> auto_run_text(const AutoRunStatus& status);
std::string cloud_move_text(const CloudMoveStatus& status);
std::optional<std::string> cloud_move_button(const CloudMoveStatus& status);
std::optional<StatusItemView> update_status_item(const UpdateStatus& status);

}  // namespace korvell::gpui
