// Building a new interface document and editing an open one in memory:
// removing and renaming a page, moving a block to another page. Nothing is
// written; the caller saves the document through the interface store, which
// checks it. Every refusal leaves the document exactly as it was.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "contract/interface/interface_document.hpp"
#include "storage/database/storage_result.hpp"

namespace korvell::storage {

inline constexpr std::string_view kUntitledInterfaceName = "Untitled interface";
inline constexpr std::string_view kDefaultPageName = "Overview";

Result<contract::Interface> new_interface_document(std::string_view workspace_id,
                                                   const std::optional<std::string>& table_id,
                                                   const std::optional<std::string>& name,
                                                   const std::optional<std::vector<contract::InterfacePage>>& pages);
Result<void> remove_interface_page(contract::Interface& document, std::string_view page_id);
Result<void> rename_interface_page(contract::Interface& document, std::string_view page_id, std::string_view name);
Result<void> move_block_to_page(contract::Interface& document, std::string_view from_page_id, std::string_view block_id,
                                std::string_view to_page_id);

}  // namespace korvell::storage
