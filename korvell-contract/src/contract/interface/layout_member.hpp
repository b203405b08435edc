// Whether a saved block's "layout" member can be read as a block layout.
// An unsupported saved block keeps an unreadable layout untouched on every
// write; a readable one (or null) is refreshed from the block.
#pragma once

#include "platform/json/value.hpp"

namespace korvell::contract {

// True for null; for an object with only "column", "row", "width" (all
// required), "height" and "new_row"/"newRow", each at most once, the sizes
// JSON integers in the signed 64-bit range and "new_row" a boolean; and for
// an array of three to five elements in that order with the same types.
// Never fails.
bool layout_member_is_readable(const platform::json::Value& value);

}  // namespace korvell::contract
