// The interface document: a named, ordered list of pages, each an ordered
// list of blocks (charts, tables of records, text, filter controls and
// section bands) over the tables of one workspace. The stored JSON form of
// these types is written by block_writer / document writers; the limits a
// document must meet are stated by the interface page JSON Schema.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "contract/interface/aggregate_spec.hpp"
#include "contract/interface/block_display.hpp"
#include "model/filter_spec.hpp"
#include "platform/json/value.hpp"

namespace korvell::contract {

// Placement on the twelve-column grid of a page, counted from 1.
struct BlockLayout {
  std::int64_t column = 1;
  std::int64_t row = 1;
  std::int64_t width = 1;
  std::int64_t height = 1;  // kept for older documents; blocks are as tall as their content
  bool new_row = false;     // start a new row even when the row before has room
  bool operator==(const BlockLayout&) const = default;
};

// The records that a table block shows: inline (filter and sort here) or
// from a saved view of the table.
struct TableBlockSource {
  std::string table_id;
  std::optional<std::string> source_view_id;
  std::vector<std::string> field_ids;  // empty on an inline source shows all fields
  std::optional<model::FilterSpec> filter;
  std::optional<model::SortSpec> sort;
  std::uint32_t page_size = 50;
  bool operator==(const TableBlockSource&) const = default;
};

// One block that a filter control drives.
struct FilterBinding {
  std::string block_id;
  std::string table_id;
  bool operator==(const FilterBinding&) const = default;
};

struct ChartContent {
  AggregateSpec query;
  std::optional<BlockDisplay> display;
  bool operator==(const ChartContent&) const = default;
};

struct TableContent {
  TableBlockSource source;
  bool operator==(const TableContent&) const = default;
};

struct TextContent {
  std::string text;
  bool operator==(const TextContent&) const = default;
};

struct FilterControlContent {
  std::vector<FilterBinding> bindings;
  model::FilterSpec filter;  // applied to the bound blocks
  bool operator==(const FilterControlContent&) const = default;
};

// A titled band; its filter applies to every block whose section_id names it.
struct SectionContent {
  std::optional<std::string> description;
  std::optional<model::FilterSpec> filter;
  bool operator==(const SectionContent&) const = default;
};

// A saved block that this version could not read as a known kind. The JSON
// is kept as read so that every later write gives it back.
struct UnsupportedContent {
  platform::json::Value preserved;
  bool operator==(const UnsupportedContent&) const = default;
};

using InterfaceBlockContent =
    std::variant<ChartContent, TableContent, TextContent, FilterControlContent, SectionContent, UnsupportedContent>;

struct InterfaceBlock {
  std::string id;
  std::string title;
  std::int64_t position = 0;
  std::optional<std::string> section_id;  // a section block on the same page
  std::optional<BlockLayout> layout;
  bool use_page_filter = true;
  InterfaceBlockContent content;
  bool operator==(const InterfaceBlock&) const = default;
};

enum class PageType : std::uint8_t { Dashboard, RecordExplorer };

std::string_view page_type_name(PageType type);  // "dashboard", "record_explorer"

struct InterfacePage {
  std::string id;
  std::string name;
  PageType page_type = PageType::Dashboard;
  std::int64_t position = 0;
  std::optional<std::string> source_table_id;
  std::optional<std::string> source_view_id;
  std::optional<model::FilterSpec> filter;
  std::vector<InterfaceBlock> blocks;
  bool operator==(const InterfacePage&) const = default;
};

struct Interface {
  std::string id;
  std::string workspace_id;
  std::optional<std::string> table_id;  // set for a table-scoped interface, deleted with its table
  std::optional<std::string> container_id;
  std::string name;
  std::vector<InterfacePage> pages;
  bool operator==(const Interface&) const = default;
};

}  // namespace korvell::contract
