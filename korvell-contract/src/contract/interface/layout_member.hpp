// The "layout" member of a saved block, read without refusing anything. An
// unsupported saved block keeps an unreadable layout untouched on every
// write, and a readable one (or null) is refreshed from the block only when
// the block's layout is no longer the one it describes.
#pragma once

#include <optional>

#include "contract/interface/interface_document.hpp"
#include "platform/json/value.hpp"

namespace korvell::contract {

// True for null; for an object with only "column", "row", "width" (all
// required), "height" and "new_row"/"newRow", each at most once, the sizes
// JSON integers in the signed 64-bit range and "new_row" a boolean; and for
// an array of three to five elements in that order with the same types.
// Never fails.
bool layout_member_is_readable(const platform::json::Value& value);

// Whether the member is readable and describes exactly `layout` (null
// describes no layout; a missing "height" reads as 1 and a missing
// "new_row" as false).
bool layout_member_describes(const platform::json::Value& value, const std::optional<BlockLayout>& layout);

}  // namespace korvell::contract
