#include "gpui/core/commands/command.hpp"

namespace korvell::gpui {

namespace {
constexpr std::array<std::string_view, kCommandCount> kTypeNames{
#define KORVELL_COMMAND_TEXT(name) #name,
    KORVELL_COMMANDS(KORVELL_COMMAND_TEXT)
#undef KORVELL_COMMAND_TEXT
};
}  // namespace

std::string command_name(Command command) {
  return std::string(kCommandPrefix) + std::string(kTypeNames[static_cast<std::size_t>(command)]);
}

std::optional<Command> command_from_name(std::string_view name) {
  if (!name.starts_with(kCommandPrefix)) return std::nullopt;
  name.remove_prefix(kCommandPrefix.size());
  for (std::size_t i = 0; i < kTypeNames.size(); ++i) {
    if (kTypeNames[i] == name) return static_cast<Command>(i);
  }
  return std::nullopt;
}

}  // namespace korvell::gpui
