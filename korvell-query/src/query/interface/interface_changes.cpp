#include "query/interface/interface_changes.hpp"

#include <algorithm>
#include <map>

#include "model/new_id.hpp"
#include "platform/unicode/text_length.hpp"
#include "platform/unicode/trim.hpp"
#include "query/filter/field_value_sql.hpp"
#include "query/interface_grid/grid_layout.hpp"

namespace korvell::query {

using contract::Interface;
using contract::InterfaceBlock;
using contract::InterfacePage;
using model::ModelError;
using model::ModelResult;

namespace {

auto invalid(std::string_view label) { return std::unexpected(ModelError::invalid_value(std::string(label))); }

template <typename T>
void sort_by_position(std::vector<T>& items) {
  std::stable_sort(items.begin(), items.end(), [](const T& a, const T& b) {
    if (a.position != b.position) return a.position < b.position;
    return a.id < b.id;
  });
}

template <typename T>
void renumber(std::vector<T>& items) {
  for (std::size_t i = 0; i < items.size(); ++i) items[i].position = static_cast<std::int64_t>(i);
}

template <typename T>
std::optional<std::size_t> find_index(const std::vector<T>& items, std::string_view id) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].id == id) return i;
  }
  return std::nullopt;
}

bool is_unsupported(const InterfaceBlock& b) { return std::holds_alternative<contract::UnsupportedContent>(b.content); }

bool in_range(std::int64_t index, std::size_t size_inclusive) {
  return index >= 0 && static_cast<std::uint64_t>(index) <= size_inclusive;
}

}  // namespace

ModelResult<std::string> new_interface_object_id(std::string_view kind) {
  if (kind != "page" && kind != "iface" && kind != "block") return invalid("interface id kind");
  return model::new_prefixed_id(kind);
}

std::string interface_link(std::string_view interface_id) {
  return std::string(kInterfaceLinkPrefix) + std::string(interface_id);
}

std::string page_copy_name(std::string_view name) {
  return std::string(platform::unicode::trim_end(platform::unicode::truncate_chars(name, 59))) + " copy";
}

ModelResult<Interface> apply_interface_page_change(const Interface& document, const InterfacePageChange& change) {
  Interface out = document;
  auto& pages = out.pages;
  sort_by_position(pages);
  if (const auto* add = std::get_if<InterfacePageChange::Add>(&change.change)) {
    if (pages.size() >= kMaxInterfacePages || find_index(pages, add->page.id)) return invalid("interface page id");
    if (!is_plain_identifier(add->page.id)) return invalid("interface page");
    if (!in_range(add->page.position, pages.size())) return invalid("interface position");
    pages.insert(pages.begin() + add->page.position, add->page);
  } else if (const auto* replace = std::get_if<InterfacePageChange::Replace>(&change.change)) {
    auto at = find_index(pages, replace->page_id);
    if (!at) return invalid("interface page");
    if (replace->page.id != replace->page_id || replace->page.position != pages[*at].position) {
      return invalid("interface page identity");
    }
    pages[*at] = replace->page;
  } else if (const auto* move = std::get_if<InterfacePageChange::Move>(&change.change)) {
    if (pages.empty() || !in_range(move->index, pages.size() - 1)) return invalid("interface position");
    auto at = find_index(pages, move->page_id);
    if (!at) return invalid("interface page");
    InterfacePage page = std::move(pages[*at]);
    pages.erase(pages.begin() + static_cast<std::ptrdiff_t>(*at));
    pages.insert(pages.begin() + move->index, std::move(page));
  } else {
    auto at = find_index(pages, std::get<InterfacePageChange::Delete>(change.change).page_id);
    if (!at) return invalid("interface page");
    pages.erase(pages.begin() + static_cast<std::ptrdiff_t>(*at));
  }
  renumber(pages);
  return out;
}

ModelResult<Interface> apply_interface_block_change(const Interface& document, std::string_view page_id,
                                                    const InterfaceBlockChange& change) {
  Interface out = document;
  auto page_at = find_index(out.pages, page_id);
  if (!page_at) return invalid("interface page");
  auto& blocks = out.pages[*page_at].blocks;
  sort_by_position(blocks);
  if (const auto* add = std::get_if<InterfaceBlockChange::Add>(&change.change)) {
    bool taken = blocks.size() >= kMaxPageBlocks;
    for (const auto& page : out.pages) taken = taken || find_index(page.blocks, add->block.id).has_value();
    if (taken) return invalid("interface block id");
    if (!is_plain_identifier(add->block.id)) return invalid("interface block");
    if (is_unsupported(add->block)) return invalid("unsupported interface block");
    if (!in_range(add->block.position, blocks.size())) return invalid("interface position");
    blocks.insert(blocks.begin() + add->block.position, add->block);
  } else if (const auto* replace = std::get_if<InterfaceBlockChange::Replace>(&change.change)) {
    if (!is_plain_identifier(replace->block.id)) return invalid("interface block");
    if (is_unsupported(replace->block)) return invalid("unsupported interface block");
    auto at = find_index(blocks, replace->block_id);
    if (!at) return invalid("interface block");
    if (replace->block.id != replace->block_id || replace->block.position != blocks[*at].position) {
      return invalid("interface block identity");
    }
    blocks[*at] = replace->block;
  } else if (const auto* move = std::get_if<InterfaceBlockChange::Move>(&change.change)) {
    if (blocks.empty() || !in_range(move->index, blocks.size() - 1)) return invalid("interface position");
    auto at = find_index(blocks, move->block_id);
    if (!at) return invalid("interface block");
    InterfaceBlock block = std::move(blocks[*at]);
    blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(*at));
    blocks.insert(blocks.begin() + move->index, std::move(block));
  } else {
    const std::string& id = std::get<InterfaceBlockChange::Delete>(change.change).block_id;
    if (blocks.empty()) return invalid("interface block");
    for (const auto& b : blocks) {
      if (const auto* control = std::get_if<contract::FilterControlContent>(&b.content)) {
        for (const auto& binding : control->bindings) {
          if (binding.block_id == id) return invalid("interface filter binding");
        }
      }
    }
    auto at = find_index(blocks, id);
    if (!at) return invalid("interface block");
    blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(*at));
    for (auto& b : blocks) {
      if (b.section_id == id) b.section_id.reset();
    }
  }
  renumber(blocks);
  blocks = layout_interface_blocks(blocks);
  return out;
}

ModelResult<InterfacePage> assign_fresh_page_ids(InterfacePage page) {
  auto page_id = new_interface_object_id("page");
  if (!page_id) return std::unexpected(page_id.error());
  page.id = std::move(*page_id);
  std::map<std::string, std::string> renamed;
  for (auto& b : page.blocks) {
    auto id = new_interface_object_id("block");
    if (!id) return std::unexpected(id.error());
    renamed[b.id] = *id;
    b.id = std::move(*id);
  }
  for (auto& b : page.blocks) {
    if (b.section_id) {
      if (auto found = renamed.find(*b.section_id); found != renamed.end()) b.section_id = found->second;
    }
    if (auto* control = std::get_if<contract::FilterControlContent>(&b.content)) {
      for (auto& binding : control->bindings) {
        if (auto found = renamed.find(binding.block_id); found != renamed.end()) binding.block_id = found->second;
      }
    }
  }
  return page;
}

ModelResult<std::string> duplicate_interface_page(Interface& document, std::string_view page_id) {
  std::vector<InterfacePage> sorted = document.pages;
  sort_by_position(sorted);
  auto at = find_index(sorted, page_id);
  if (!at) return invalid("interface page");
  auto copy = assign_fresh_page_ids(sorted[*at]);
  if (!copy) return std::unexpected(copy.error());
  copy->name = page_copy_name(sorted[*at].name);
  copy->position = static_cast<std::int64_t>(*at) + 1;
  const std::string id = copy->id;
  auto changed = apply_interface_page_change(document, InterfacePageChange{InterfacePageChange::Add{std::move(*copy)}});
  if (!changed) return std::unexpected(changed.error());
  document = std::move(*changed);
  return id;
}

}  // namespace korvell::query
