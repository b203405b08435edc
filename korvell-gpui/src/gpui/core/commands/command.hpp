// The window's commands: data-less actions registered as "korvell::" and the
// type name. A command is built from its name and any JSON value, which is
// never read; two commands are equal exactly when they are the same command.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvell::gpui {

// clang-format off
#define KORVELL_COMMANDS(X)                                                                              \
  X(About) X(Quit) X(MinimizeWindow) X(ZoomWindow) X(ContactSupport) X(ReportSecurityIssue) X(WhatsNew) \
  X(StarOnGitHub) X(CheckForUpdates) X(ThirdPartyNotices) X(CreateDiagnosticBundle) X(ToggleSidebar)    \
  X(ToggleAgent) X(ToggleEnrichments) X(ToggleIntegrations) X(ToggleInterfaces) X(ToggleVersionControl) \
  X(ToggleSettings) X(ToggleCommandPalette) X(ZoomIn) X(ZoomOut) X(ResetZoom) X(FocusSearch)            \
  X(OpenFilter) X(OpenSort) X(OpenFields) X(CloseTab) X(NextTableTab) X(PrevTableTab)                   \
  X(MoveAgentTabLeft) X(MoveAgentTabRight) X(UndoTableChange) X(RedoTableChange) X(SelectAllRows)       \
  X(ClosePanel) X(ToggleRow) X(ExpandRow) X(CellUp) X(CellDown) X(CellLeft) X(CellRight) X(CellNext)    \
  X(CellPrev) X(EditCell) X(RunCell) X(ClearCell) X(CellEscape) X(SaveExpandedCell)                     \
  X(CancelExpandedCell) X(FormEnter) X(FormNext) X(FormPrev) X(FormRowUp) X(FormRowDown) X(FormAddRow)  \
  X(FormDeleteRow) X(FormBackspace) X(FormUp) X(FormDown) X(FormSpace) X(FormEscape) X(SlashUp)         \
  X(SlashDown) X(SlashPick) X(SlashClose) X(EditInterface) X(SaveInterface) X(RefreshInterface)         \
  X(CancelInterfaceEdit)
// clang-format on

enum class Command : std::uint8_t {
#define KORVELL_COMMAND_ENUM(name) name,
  KORVELL_COMMANDS(KORVELL_COMMAND_ENUM)
#undef KORVELL_COMMAND_ENUM
};

inline constexpr std::size_t kCommandCount = 0
#define KORVELL_COMMAND_COUNT(name) +1
    KORVELL_COMMANDS(KORVELL_COMMAND_COUNT)
#undef KORVELL_COMMAND_COUNT
    ;
static_assert(kCommandCount == 69);

inline constexpr std::string_view kCommandPrefix = "korvell::";

// "korvell::" + the type name.
std::string command_name(Command command);
std::optional<Command> command_from_name(std::string_view name);
// The JSON value a keymap or a dispatch by name supplies is not read.
template <typename JsonValue>
std::optional<Command> build_command(std::string_view name, const JsonValue&) {
  return command_from_name(name);
}

// Actions of the widget set's text inputs (the Edit menu and the grid's paste).
namespace input_action {
inline constexpr std::string_view kUndo = "input::Undo";
inline constexpr std::string_view kRedo = "input::Redo";
inline constexpr std::string_view kCut = "input::Cut";
inline constexpr std::string_view kCopy = "input::Copy";
inline constexpr std::string_view kPaste = "input::Paste";
inline constexpr std::string_view kSelectAll = "input::SelectAll";
}  // namespace input_action

}  // namespace korvell::gpui
