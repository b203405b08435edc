// Changes to an interface document page by page and block by block, with
// their limits (8 pages, 24 blocks per page, block ids unique across the
// interface), the identifiers of new interfaces, pages and blocks
// ("{kind}_" and 32 lower-case hex digits from the system random source),
// and the copies of pages. Every change works on a copy and returns it, or
// a refusal that leaves the caller's document untouched. Pages and blocks
// are kept ordered by (position, id) and renumbered 0, 1, 2 ... after a change.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "contract/interface/interface_document.hpp"
#include "model/model_error.hpp"

namespace korvell::query {

inline constexpr std::size_t kMaxInterfacePages = 8;
inline constexpr std::size_t kMaxPageBlocks = 24;
inline constexpr std::string_view kInterfaceLinkPrefix = "korvell://interface/";

struct InterfacePageChange {
  struct Add {
    contract::InterfacePage page;
  };
  struct Replace {
    std::string page_id;
    contract::InterfacePage page;
  };
  struct Move {
    std::string page_id;
    std::int64_t index = 0;
  };
  struct Delete {
    std::string page_id;
  };
  std::variant<Add, Replace, Move, Delete> change;
};

struct InterfaceBlockChange {
  struct Add {
    contract::InterfaceBlock block;
  };
  struct Replace {
    contract::InterfaceBlock block;
    std::string block_id;
  };
  struct Move {
    std::string block_id;
    std::int64_t index = 0;
  };
  struct Delete {
    std::string block_id;
  };
  std::variant<Add, Replace, Move, Delete> change;
};

model::ModelResult<std::string> new_interface_object_id(std::string_view kind);
model::ModelResult<contract::Interface> apply_interface_page_change(const contract::Interface& document,
                                                                    const InterfacePageChange& change);
model::ModelResult<contract::Interface> apply_interface_block_change(const contract::Interface& document,
                                                                     std::string_view page_id,
                                                                     const InterfaceBlockChange& change);
// The id of the copy, which `document` then holds right after its source.
model::ModelResult<std::string> duplicate_interface_page(contract::Interface& document, std::string_view page_id);
model::ModelResult<contract::InterfacePage> assign_fresh_page_ids(contract::InterfacePage page);
std::string page_copy_name(std::string_view name);
std::string interface_link(std::string_view interface_id);

}  // namespace korvell::query
