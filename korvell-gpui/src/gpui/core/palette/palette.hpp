// The command palette while it is open: its rows, the ranked groups for the
// current query and scope, and the selection. Everything here is plain data
// changed on the main thread; the view (widgets/palette) draws it and feeds
// it keys. Ranking runs only when the query, the scope or the rows change,
// and the result for one (query, scope, rows) is kept.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gpui/core/palette/palette_entry.hpp"
#include "gpui/core/palette/palette_score.hpp"

namespace korvell::gpui {

inline constexpr std::string_view kPalettePlaceholder = "Search tables, actions, settings\u2026";
inline constexpr std::string_view kPaletteNoResults = "No results.";

// Where the rows list should scroll after a change.
struct PaletteScroll {
  enum class Kind { None, Top, Position } kind = Kind::None;
  std::size_t position = 0;  // a list position, headings counted
  bool operator==(const PaletteScroll&) const = default;
};

class Palette {
 public:
  explicit Palette(std::vector<PaletteEntry> entries);

  const std::vector<PaletteEntry>& entries() const { return entries_; }
  const std::vector<RankedGroup>& groups() const { return groups_; }
  const std::string& query() const { return query_; }
  PaletteScope scope() const { return scope_; }
  bool has_results() const { return has_results_; }
  std::size_t selected() const { return selected_; }
  std::size_t row_count() const;
  // The row at flat index k, counted over all groups in order.
  const PaletteEntry* row(std::size_t k) const;
  // The list position of flat row k: its index plus the headings up to and
  // including its group's.
  std::size_t list_position(std::size_t k) const;
  // How many times the rows were ranked (the view's tests read it).
  std::size_t rank_count() const { return rank_count_; }

  // The input's text: when it differs from the query, store it, rank again,
  // select row 0 (or nothing) and scroll to the top.
  PaletteScroll sync_query(const std::string& text);
  PaletteScroll select_scope(PaletteScope scope);
  PaletteScroll next_scope();
  PaletteScroll previous_scope();
  // Down or up by one row, stopping at both ends; nullopt when nothing
  // changed (no rows at all).
  std::optional<PaletteScroll> move_selection(bool down);
  // The pointer is on row k; true when the selection changed.
  bool hover(std::size_t k);

  // Rows that arrived from a background load; true when a redraw is due.
  // A selection stays on the same row, not the same index.
  bool append_loaded_entries(std::vector<PaletteEntry> rows);
  // The workspace's provider rows replace the catalogue's Integrations rows.
  void replace_integrations(std::vector<PaletteEntry> rows);

 private:
  void refilter();
  void add_prepared(std::size_t from);

  std::vector<PaletteEntry> entries_;
  std::vector<PreparedEntry> prepared_;
  std::vector<const PaletteEntry*> scoped_;  // the ranked input, by scope
  std::vector<RankedGroup> groups_;
  std::vector<std::uint32_t> group_rows_;  // flat: entry index of every row
  std::string query_;
  PaletteScope scope_ = PaletteScope::All;
  bool has_results_ = false;
  std::size_t selected_ = 0;
  std::uint64_t rows_version_ = 0;
  struct RankKey {
    std::string query;
    PaletteScope scope;
    std::uint64_t rows_version;
    bool operator==(const RankKey&) const = default;
  };
  std::optional<RankKey> ranked_for_;
  std::size_t rank_count_ = 0;
};

// The age of a stored time: minutes "m" below an hour, hours "h" below a
// day, then days "d"; none for a time of 0 or less.
std::optional<std::string> palette_age_text(std::int64_t stored_ms, std::int64_t now_ms);

// One provider of the integrations catalogue as the palette lists it.
struct ProviderPaletteInfo {
  std::string id;
  std::string name;
  std::string logo;
  bool accepts_own_key = false;
  struct Method {
    std::string id;
    std::optional<std::string> logo;
  };
  std::vector<Method> methods;
};
std::vector<PaletteEntry> provider_palette_entries(const std::vector<ProviderPaletteInfo>& providers);

// Everything a palette opening reads, gathered from the window's state.
struct PaletteSources {
  std::int64_t now_ms = 0;
  bool table_open = false;
  bool has_selection = false;
  struct Table {
    std::string id;
    std::string name;
    std::int64_t updated_at_ms = 0;
  };
  std::vector<Table> tables;
  // Grid columns after the row-number column, in grid order.
  struct Column {
    std::string field_id;
    std::string title;
    bool enrichment = false;
  };
  std::optional<std::vector<Column>> grid_columns;                      // none without a grid
  std::optional<std::vector<ProviderPaletteInfo>> catalogue_providers;  // none: read failed
  std::optional<std::vector<std::uint8_t>> ready_agent_kinds;           // none: not loaded
  struct Bot {
    std::string id;
    std::string name;
    std::uint8_t agent_kind = 0;
    std::uint8_t avatar_style = 10;
    std::uint8_t avatar_colour = 0;
  };
  std::optional<std::vector<Bot>> bots;  // present when loaded and ready
  struct Chat {
    std::string id;
    std::string title;
    std::uint8_t agent_kind = 0;
    std::int64_t last_activity_ms = 0;
    std::optional<std::string> bot_id;
  };
  std::optional<std::vector<Chat>> chats;
  std::vector<std::uint8_t> settings_sections;  // visible, in rail order
  struct Workspace {
    std::string id;
    std::string name;
    bool active = false;
  };
  std::vector<Workspace> workspaces;
  std::vector<Workspace> cloud_workspaces;  // status "active", with a cloud session
  bool offers_create_workspace = false;
  std::vector<std::string> recent_commands;
  std::optional<std::pair<std::string, std::string>> last_command;  // id, title
  std::optional<std::vector<ProviderPaletteInfo>> cached_workspace_providers;
};

// The rows of one opening, in build order.
std::vector<PaletteEntry> build_palette_entries(const PaletteSources& sources);

// Rows of a background interface load: "New interface" when creating is
// allowed, then one row per interface with a name.
struct InterfacePaletteInfo {
  std::string id;
  std::string name;
};
std::vector<PaletteEntry> interface_palette_entries(const std::vector<InterfacePaletteInfo>& interfaces,
                                                    bool may_create);

// The fixed ids that the palette dispatches as application commands.
std::optional<std::string_view> palette_command_action(std::string_view id);

// The row icon of a row without a glyph or logo, by section and id.
std::string_view palette_row_icon(const PaletteEntry& entry);
// Key caps of a chord: modifiers as ⌃ ⌥ ⇧ ⌘ in that order, then the key.
std::vector<std::string> palette_key_caps(std::string_view chord);

}  // namespace korvell::gpui
