#include "gpui/core/shell/shell_page.hpp"

#include <array>

namespace korvell::gpui {

namespace {
constexpr std::array<std::string_view, kPageCount> kKeyNames{"table",      "enrichments",     "integrations",
                                                             "dashboards", "version_control", "settings"};
constexpr std::array<std::string_view, kPageCount> kLabels{"Tables",     "Enrichments",     "Integrations",
                                                           "Interfaces", "Version control", "Settings"};
}  // namespace

std::string_view page_key_name(ShellPage page) { return kKeyNames[static_cast<std::size_t>(page)]; }

std::optional<ShellPage> page_from_key_name(std::string_view name) {
  // Kind 0 is written but never read back: a Tables tab is not a page tab.
  for (std::uint8_t i = 1; i < kPageCount; ++i) {
    if (kKeyNames[i] == name) return static_cast<ShellPage>(i);
  }
  return std::nullopt;
}

std::string_view page_label(ShellPage page) { return kLabels[static_cast<std::size_t>(page)]; }

}  // namespace korvell::gpui
