// The cursor of reads in stored order: a keyset point (position, id), valid
// against any table and at any later time. Compact JSON, then URL-safe
// Base64 without "=", at most 4096 characters:
//
//   {"v":1,"after":{"position":P,"id":"I"}}
//
// It is not the cursor of filtered queries; neither reader takes the other's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "storage/database/storage_result.hpp"

namespace korvell::storage {

struct CursorAfter {
  std::int64_t position = 0;
  std::string id;
  bool operator==(const CursorAfter&) const = default;
};

// EmptyValue "cursor id" for a blank id, invalid "cursor position" for a
// negative position.
Result<std::string> encode_window_cursor(std::int64_t position, std::string_view record_id);
// Invalid "cursor" for a text that is not such a cursor (the storage kind
// when its bytes are not the payload's JSON shape).
Result<CursorAfter> decode_window_cursor(std::string_view text);

}  // namespace korvell::storage
