// The pages of the main window and the entries of its tab strip.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace korvell::gpui {

// One byte; page-view analytics codes are the value minus 1.
enum class ShellPage : std::uint8_t {
  Tables = 0,
  Enrichments = 1,
  Integrations = 2,
  Interfaces = 3,
  VersionControl = 4,
  Settings = 5,
};
inline constexpr std::uint8_t kPageCount = 6;

// The page's name in tab keys of the preferences file ("table" for Tables).
std::string_view page_key_name(ShellPage page);
std::optional<ShellPage> page_from_key_name(std::string_view name);
// The label of the page's tab.
std::string_view page_label(ShellPage page);

struct PageTab {
  ShellPage page;
  bool operator==(const PageTab&) const = default;
};
struct TableTab {
  std::string table_id;
  bool operator==(const TableTab&) const = default;
};
using ShellTab = std::variant<PageTab, TableTab>;

}  // namespace korvell::gpui
