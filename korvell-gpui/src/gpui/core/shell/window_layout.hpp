// The whole window as a view model: which page fills the main area, the
// tab strip, the agent panel with its width and body, the floating toasts
// and the click-away layer. `render_shell` only reads the Shell; the few
// per-refresh changes of state (preferences snapshot, pending navigation
// targets, drawn panel width, chat list load) are `refresh_bookkeeping`.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "gpui/core/prefs/window_prefs.hpp"
#include "gpui/core/shell/shell_state.hpp"
#include "gpui/core/shell/toast.hpp"

namespace korvell::gpui {

enum class MainBody {
  TablePage,
  NoTables,
  TablesHome,
  EnrichmentsPage,
  IntegrationsPage,
  InterfacesHub,
  InterfaceDashboard,
  VersionControlPage,
  SettingsPage,
};

struct MainAreaView {
  MainBody body = MainBody::TablePage;
  std::string element_id;  // "no-tables", "tables-home", "interface-<id>", ...
  bool export_toast_over = false;
  bool operator==(const MainAreaView&) const = default;
};

struct TabView {
  ShellTab tab;
  std::string label;
  std::string icon;  // "icons/table.svg" for table tabs
  bool active = false;
  double close_opacity = 0.0;  // 0.7 on the active tab
  std::string close_label;     // "Close {label}"
  bool operator==(const TabView&) const = default;
};

enum class AgentBody { NoWorkspace, ListError, Loading, ProvidersOff, Chat, NoChatSelected, Bots };

struct AgentPanelView {
  bool open = false;
  int width = 480;
  AgentBody body = AgentBody::Loading;
  std::string message;  // the empty-panel lines joined by a space
  std::optional<std::string> chat_id;
  std::string composer_placeholder;
  bool operator==(const AgentPanelView&) const = default;
};

struct ShellView {
  bool sidebar_open = true;
  std::optional<std::string> sidebar_error;
  std::string workspace_name;  // empty without a workspace
  std::vector<std::string> table_names;
  MainAreaView main;
  std::vector<TabView> tabs;
  AgentPanelView agent;
  std::vector<ToastView> toasts;
  bool click_away = false;
  bool column_editor = false;
};

// max(360, min(round(preferred), max(360, min(viewport - 520, 640)))).
int agent_panel_width(float preferred, float viewport_width);
// The preferred width after dragging the handle to pointer x.
float agent_panel_width_from_drag(float viewport_width, float pointer_x);

std::vector<TabView> list_tab_items(const Shell& shell);
ShellView render_shell(const Shell& shell, float viewport_width);

// The preferences record of the window's current values; the current
// workspace's entry is rebuilt from the live tabs.
WindowPrefs window_prefs_of(const Shell& shell);

struct Bookkeeping {
  std::optional<WindowPrefs> save;  // a changed record to write after the debounce
  bool start_chat_list_load = false;
  std::optional<std::uint8_t> open_new_draft;  // kind of a pending new-chat request
};
// Once per refresh: the snapshot compare, the drawn panel width, the chat
// list load decision and the navigation targets the current page consumes.
Bookkeeping refresh_bookkeeping(Shell& shell, float viewport_width);

}  // namespace korvell::gpui
