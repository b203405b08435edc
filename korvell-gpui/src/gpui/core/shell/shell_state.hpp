// Shell: the root state of the main window, plain data on the main thread.
// Every command, click and finished task changes it and asks the window for
// one coalesced refresh; the view-model functions (window_layout,
// table_page, export_toast, ...) read it and never change it. Fields of
// features built by later parts of the window start empty here and are
// filled by those features.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "gpui/core/prefs/window_prefs.hpp"
#include "gpui/core/shell/shell_page.hpp"
#include "gpui/core/workspace/workspace_session.hpp"

namespace korvell::gpui {

inline constexpr float kAgentPanelDefaultWidth = 480.0f;
inline constexpr float kAgentPanelMinWidth = 360.0f;
inline constexpr float kAgentPanelMaxWidth = 640.0f;
inline constexpr float kSpaceForTheRest = 520.0f;
inline constexpr std::uint8_t kSettingsSectionNone = 23;
inline constexpr std::uint8_t kSettingsSectionAgents = 13;

// The workspace shown in the window.
struct NoWorkspace {};
struct LocalWorkspace {
  std::shared_ptr<WorkspaceSession> session;
};
struct CloudWorkspace {
  std::shared_ptr<WorkspaceSession> session;
};
struct CloudWorkspaceOpening {
  std::shared_ptr<WorkspaceSession> session;
};
struct OpenWorkspace {
  std::variant<NoWorkspace, LocalWorkspace, CloudWorkspace, CloudWorkspaceOpening> kind;
  std::vector<TableEntry> tables;

  bool is_open() const { return !std::holds_alternative<NoWorkspace>(kind); }
  // The store handle lent to pages and tasks; null without a workspace.
  std::shared_ptr<WorkspaceSession> session() const;
};

// The read-only copy of a table at an older version (filled by the history).
struct VersionPreview {
  std::string table_id;
  std::string commit_id;
  std::string label;
  std::optional<std::string> detail;
  std::vector<std::string> column_names;
  std::vector<std::uint16_t> column_icons;
  std::vector<float> column_widths;
  std::vector<std::vector<std::string>> rows;
};

// The row selection of the grid, as the selection bar reads it.
struct RowSelection {
  std::uint64_t chosen_rows = 0;
  std::optional<std::uint64_t> all_matching_count;
};
// The grid state of the active table; the grid feature fills it.
struct GridState {
  RowSelection selection;
};

struct RecordViewState {
  enum class Load { Loading, Loaded, Failed } load = Load::Loading;
  std::string error;
};

struct ExportJob {
  std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
};
struct ExportNone {};
struct ExportRunning {
  ExportJob job;
  std::uint64_t rows_written = 0;
  std::uint64_t rows_total = 0;
};
struct ExportDone {
  std::string path;
  std::uint64_t rows_written = 0;
};
struct ExportFailed {
  std::string code;
};
using ExportStatus = std::variant<ExportNone, ExportRunning, ExportDone, ExportFailed>;

enum class AgentPanelMode { Chats, Bots };

struct PendingStartContext {
  std::string text;
  std::string bot_id;
  std::optional<std::string> extra;
  std::uint64_t first = 0;
  std::uint64_t second = 0;
};

struct AgentChatState {
  std::string id;
  std::string title;
  std::uint8_t agent_kind = 0;  // AgentProviderKind
  std::int64_t created_at_utc_ms = 0;
  bool hold = false;
  std::optional<std::string> stored_session_id;
  std::optional<std::string> bot_id;
  std::optional<PendingStartContext> pending_start;
  std::optional<std::string> tab_id;
  bool has_live_session = false;
  std::optional<std::pair<std::string, std::string>> error;  // code, sentence
};

struct AgentBot {
  std::string id;
  std::string name;
};
struct CloudBotsState {
  std::optional<std::vector<AgentBot>> bots;
  std::optional<std::pair<std::string, std::string>> error;  // code and sentence, or ("cloud_only", "")
};

// Present once agents were started for the open workspace.
struct AgentRuntimeState {
  std::string workspace_id;
  std::shared_ptr<void> runtime;  // the agent runtime's shared handle
  std::map<std::string, std::uint8_t> approval_modes;
  std::uint8_t default_approval_mode = 0;
  std::set<std::string> start_requested;
  std::set<std::string> start_failed;
  std::map<std::string, std::uint64_t> session_generations;
  std::map<std::string, std::uint8_t> connection_marks;
  std::vector<std::uint8_t> available_adapters;
};

struct AgentNotice {
  std::string title;
  std::string text;
  std::string chat_id;
};

struct TablePanelFlags {
  bool fields = false;
  bool filter = false;
  bool sort = false;
  bool inspector = true;
  bool views = true;
  bool any_popover() const { return fields || filter || sort; }
};

struct Shell {
  // Open workspace and tables.
  OpenWorkspace workspace;
  std::size_t active_table = 0;
  std::uint64_t data_generation = 0;
  std::vector<std::string> field_ids;
  std::vector<std::size_t> visible_columns;
  std::vector<std::string> recent_tables;
  std::optional<std::string> current_workspace_id;
  std::optional<std::string> cloud_open_name;
  bool keep_sidebar_error = false;
  std::optional<std::string> pending_cloud_open;
  bool workspace_loading = true;  // until the registry has been applied once

  // Pages and tabs.
  ShellPage page = ShellPage::Tables;
  std::vector<ShellPage> page_tabs;
  std::vector<ShellTab> tabs;
  bool table_tab_selected = false;
  bool sidebar_open = true;
  bool history_rail_open = false;
  std::uint8_t pending_settings_section = kSettingsSectionNone;
  std::optional<std::string> pending_invite_code;
  std::optional<std::string> pending_interface;
  std::optional<std::string> interface_error;
  std::optional<std::string> interface_list_error;
  std::optional<std::string> focus_table_search_request;

  // Child state of later features.
  std::shared_ptr<GridState> grid;
  std::optional<VersionPreview> version_preview;
  std::optional<RecordViewState> record_view;
  TablePanelFlags panel_flags;
  std::optional<std::string> column_editor_table_id;
  std::optional<std::pair<std::string, std::string>> inline_edit;
  bool open_form = false;

  // Agent panel.
  bool agent_panel_open = false;
  float agent_panel_width = kAgentPanelDefaultWidth;
  std::optional<float> agent_panel_last_width;
  AgentPanelMode agent_panel_mode = AgentPanelMode::Chats;
  std::vector<AgentChatState> chats;
  bool chat_list_loaded = false;
  std::optional<std::string> chat_list_error;
  std::optional<std::string> selected_chat;
  std::string composer_placeholder;
  bool chat_list_load_started = false;
  bool agent_warmup_pending = false;
  std::optional<std::uint8_t> new_chat_request;
  std::optional<AgentNotice> agent_notice;
  bool trash_undo_pending = false;
  std::optional<AgentRuntimeState> agent_runtime;
  std::uint64_t draft_counter = 0;
  std::optional<CloudBotsState> cloud_bots;

  // Preferences and appearance.
  Appearance appearance = Appearance::System;
  std::uint8_t ui_zoom = kZoomDefault;
  LinkColor link_color = LinkColor::Cyan;
  bool skip_escalation_confirm = false;
  std::optional<std::string> full_name;
  std::optional<std::string_view> time_zone;
  std::map<std::string, std::uint64_t> table_freeze;
  std::map<std::string, WorkspaceTabs> workspace_prefs;
  WindowPrefs saved_prefs;

  // Status, toasts and messages.
  ExportStatus export_status = ExportNone{};
  bool star_prompt_offered = false;
  std::optional<std::string> table_error;
  std::optional<std::string> run_error;
  std::optional<std::string> commit_status;
  std::optional<std::string> sidebar_error;
  std::optional<std::string> account_error;
  bool window_inactive = false;
  bool resume_on_activation = false;

  // The active table's entry, when a workspace is open and the index is inside the list.
  const TableEntry* active_table_entry() const;
};

// A shell at its construction defaults with the preferences applied
// (zoom and the agent panel width clamped to 360..640).
Shell make_shell(const WindowPrefs& prefs);

// Replaces a text that held a secret, wiping the old bytes first.
void replace_pending_invite_code(Shell& shell, std::optional<std::string> code);

}  // namespace korvell::gpui
