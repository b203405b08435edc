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
#include "gpui/core/updates/update_status.hpp"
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
  bool turn_running = false;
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

// The latest enrichment run of a table, as the status bar and the restart
// check read it. Phases: 0 starting, 1 running, 2 stopping, 3 stopped,
// 4 done, 5 failed, 6 needs review, 7 waiting, 8 waiting with a reason,
// 9 paused.
struct TableRunSnapshot {
  std::string table_id;
  std::string run_id;
  std::string label;
  std::uint8_t phase = 0;
  std::optional<std::string> reason;
  std::uint32_t processed = 0;
  std::uint32_t total = 0;
  bool has_total = false;
  bool rows_only = false;
  bool multi_column = false;
  std::uint32_t column_count = 0;
  std::uint32_t column_processed = 0;
  std::uint32_t column_total = 0;
  bool finished_on_cloud = false;
  std::uint64_t unsynced_results = 0;
  bool cloud = false;
  bool operator==(const TableRunSnapshot&) const = default;
};
// The one set of phases in which a run is working: it can be stopped, and a
// restart would cut it off.
bool run_phase_active(std::uint8_t phase);

struct AutoRunStatus {
  std::string table_id;
  std::uint8_t kind = 1;  // 0 on, 1 off, 2 expired, 3 too many queued, 4 changed, 5 paused, 6 refused
  std::uint64_t queued = 0;
  bool queued_known = false;
  std::string reason_code;  // kind 6
};

struct CloudMoveStatus {
  std::uint8_t kind = 0;  // 0 syncing, 1 synced, 2 paused, 3 stopped
  std::uint8_t step = 0;
  std::uint16_t done = 0;
  std::uint16_t total = 0;
  std::uint32_t retry_seconds = 0;
  std::uint8_t stop_reason = 0;
};

enum class NoticeAction : std::uint8_t { Export, Discard };
struct ExpiredWorkspaceNotice {
  std::uint64_t unsent_count = 0;
  std::pair<NoticeAction, NoticeAction> actions{NoticeAction::Export, NoticeAction::Discard};
  std::optional<std::string> note;
  bool discard_armed = false;
};
struct KeptCopyNotice {
  std::uint64_t unsent_count = 0;
  std::optional<std::string> note;
  bool discard_armed = false;
};

// A row taken by a dragged list row: the list's key and the row's value.
struct ReorderHover {
  std::string list_key;
  std::string value;
  bool operator==(const ReorderHover&) const = default;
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

  // Tab arrangement: saved order, possibly with tabs not shown now.
  std::vector<ShellTab> tab_order;
  std::optional<ReorderHover> reorder_hover;

  // Command palette memory (not saved).
  std::optional<std::pair<std::string, std::string>> last_palette_command;  // id, title
  std::vector<std::string> recent_palette_commands;                         // most recent first, 8 at most
  std::uint8_t settings_section = 0;
  std::optional<std::string> pending_connect_provider;
  std::optional<std::string> pending_key_test_provider;
  std::optional<std::pair<std::string, std::string>> pending_integration;

  // Updates.
  UpdateStatus update_status;
  bool update_card_dismissed = false;
  bool report_next_update_result = false;
  bool updater_running = false;  // a wake can be sent

  // Sidebar and status bar inputs kept by their features.
  std::optional<std::uint8_t> sidebar_error_kind;  // 0 offers sign-in
  std::optional<ExpiredWorkspaceNotice> expired_workspace_notice;
  std::optional<KeptCopyNotice> kept_copy_notice;
  std::optional<std::string> account_identity;
  bool sign_in_available = false;
  std::optional<TableRunSnapshot> current_run;
  std::optional<AutoRunStatus> auto_run;
  std::optional<CloudMoveStatus> cloud_move;
  bool cloud_update_required = false;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> status_row_counts;
  std::optional<std::string> vc_count_text;
  std::optional<std::string> interface_title;
  std::optional<std::string> interface_page_title;
  std::optional<std::string> open_status_popover;
  bool star_prompt_open = false;  // the title bar's star button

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
