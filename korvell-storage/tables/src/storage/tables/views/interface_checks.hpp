// The checks an interface document passes before it is written, and that its
// stored blocks are held to when it is loaded: identifiers, names and limits
// of the document, its pages and blocks; every table, field, saved view and
// filter a block names exists in the workspace and still compiles; and a
// block of an unknown kind is only carried over unchanged. Read-only; the
// first failed rule ends a check with InvalidValue and its subject.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contract/interface/interface_document.hpp"
#include "query/interface/interface_changes.hpp"
#include "storage/records/table_schema.hpp"

namespace korvell::storage {

inline constexpr std::size_t kMaxInterfaceNameChars = 64;
inline constexpr std::size_t kMaxTextBlockBytes = 16384;
inline constexpr std::size_t kMaxSectionDescriptionChars = 280;

// One check run: the store, its workspace and the fields of each table read
// so far (each table is read once per run).
struct InterfaceCheckContext {
  WorkspaceStore& store;
  std::string workspace_id;
  std::map<std::string, std::vector<FieldDef>, std::less<>> table_fields;
};

Result<void> validate_interface_document(const contract::Interface& document,
                                         const std::optional<contract::Interface>& previous,
                                         InterfaceCheckContext& context);
// Same id and workspace as the stored document ("interface identity"), then
// the document check against it.
Result<void> validate_interface_update(const contract::Interface& document, const contract::Interface& stored,
                                       InterfaceCheckContext& context);
Result<void> check_interface_name(std::string_view text);
Result<void> validate_block_content(const contract::InterfaceBlock& block, InterfaceCheckContext& context);
Result<void> validate_filter_control_targets(const contract::InterfaceBlock& block,
                                             const std::vector<contract::InterfaceBlock>& page_blocks);
Result<void> validate_block_section(const contract::InterfaceBlock& block,
                                    const std::vector<contract::InterfaceBlock>& page_blocks,
                                    InterfaceCheckContext& context);
Result<void> validate_chart_series(const contract::BlockDisplay& display, const contract::ChartContent& chart);
// The checks of an interface table block's source against the table's fields;
// a source view's id form is checked before the members a view source may not have.
Result<void> validate_table_block_source(const contract::TableBlockSource& source, const std::vector<FieldDef>& fields);
// The table's fields through the run's cache; InvalidValue "table" for a
// table missing from the workspace.
Result<const std::vector<FieldDef>*> block_table_fields(InterfaceCheckContext& context, std::string_view table_id);
// The table a chart or table block reads; none for other kinds.
std::optional<std::string> block_table_id(const contract::InterfaceBlock& block);

}  // namespace korvell::storage
