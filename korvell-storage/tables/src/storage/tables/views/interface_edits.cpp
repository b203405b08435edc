#include "storage/tables/views/interface_edits.hpp"

#include "model/identifier.hpp"
#include "query/interface/interface_changes.hpp"
#include "storage/history/sync/workspace_rows.hpp"
#include "storage/tables/views/interface_checks.hpp"

namespace korvell::storage {

namespace {

Result<std::string> object_id(std::string_view kind) {
  auto id = query::new_interface_object_id(kind);
  if (!id) return storage_failed();
  return id;
}

contract::InterfacePage* find_page(contract::Interface& document, std::string_view page_id) {
  for (auto& page : document.pages) {
    if (page.id == page_id) return &page;
  }
  return nullptr;
}

}  // namespace

Result<contract::Interface> new_interface_document(std::string_view workspace_id,
                                                   const std::optional<std::string>& table_id,
                                                   const std::optional<std::string>& name,
                                                   const std::optional<std::vector<contract::InterfacePage>>& pages) {
  if (!is_cloud_identifier(workspace_id)) return invalid_value("workspace");
  if (table_id && !model::is_valid_identifier(*table_id)) return invalid_value("table");
  std::string document_name = name ? *name : std::string(kUntitledInterfaceName);
  if (auto ok = check_interface_name(document_name); !ok) return std::unexpected(ok.error());
  contract::Interface document;
  if (pages) {
    if (pages->size() > query::kMaxInterfacePages) return invalid_value("interface pages");
    document.pages = *pages;
  } else {
    auto page_id = object_id("page");
    if (!page_id) return std::unexpected(page_id.error());
    contract::InterfacePage page;
    page.id = std::move(*page_id);
    page.name = std::string(kDefaultPageName);
    document.pages.push_back(std::move(page));
  }
  auto id = object_id("iface");
  if (!id) return std::unexpected(id.error());
  document.id = std::move(*id);
  document.workspace_id = std::string(workspace_id);
  document.table_id = table_id;
  document.name = std::move(document_name);
  return document;
}

Result<void> remove_interface_page(contract::Interface& document, std::string_view page_id) {
  if (document.pages.size() < 2) return invalid_value("interface pages");
  if (find_page(document, page_id) == nullptr) return invalid_value("interface page");
  auto changed = query::apply_interface_page_change(
      document, query::InterfacePageChange{query::InterfacePageChange::Delete{std::string(page_id)}});
  if (!changed) return std::unexpected(changed.error());
  document = std::move(*changed);
  return {};
}

Result<void> rename_interface_page(contract::Interface& document, std::string_view page_id, std::string_view name) {
  if (auto ok = check_interface_name(name); !ok) return ok;
  contract::InterfacePage* page = find_page(document, page_id);
  if (page == nullptr) return invalid_value("interface page");
  contract::InterfacePage renamed = *page;
  renamed.name = std::string(name);
  auto changed = query::apply_interface_page_change(
      document, query::InterfacePageChange{query::InterfacePageChange::Replace{std::string(page_id), renamed}});
  if (!changed) return std::unexpected(changed.error());
  document = std::move(*changed);
  return {};
}

Result<void> move_block_to_page(contract::Interface& document, std::string_view from_page_id, std::string_view block_id,
                                std::string_view to_page_id) {
  if (from_page_id == to_page_id) return invalid_value("interface page");
  contract::Interface copy = document;
  contract::InterfacePage* from = find_page(copy, from_page_id);
  if (from == nullptr) return invalid_value("interface block");
  const contract::InterfaceBlock* found = nullptr;
  for (const auto& block : from->blocks) {
    if (block.id == block_id) found = &block;
  }
  if (found == nullptr) return invalid_value("interface block");
  if (const auto* control = std::get_if<contract::FilterControlContent>(&found->content);
      control != nullptr && !control->bindings.empty()) {
    return invalid_value("interface filter binding");
  }
  if (std::holds_alternative<contract::SectionContent>(found->content)) return invalid_value("interface section");
  contract::InterfaceBlock moved = *found;
  moved.section_id.reset();
  auto removed = query::apply_interface_block_change(
      copy, from_page_id, query::InterfaceBlockChange{query::InterfaceBlockChange::Delete{std::string(block_id)}});
  if (!removed) return std::unexpected(removed.error());
  contract::InterfacePage* to = find_page(*removed, to_page_id);
  if (to == nullptr) return invalid_value("interface page");
  moved.position = static_cast<std::int64_t>(to->blocks.size());
  auto added = query::apply_interface_block_change(
      *removed, to_page_id, query::InterfaceBlockChange{query::InterfaceBlockChange::Add{moved}});
  if (!added) return std::unexpected(added.error());
  document = std::move(*added);
  return {};
}

}  // namespace korvell::storage
