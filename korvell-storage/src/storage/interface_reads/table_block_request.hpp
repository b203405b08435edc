// The check of an interface table block's source against its table's fields,
// run before the block is read.
#pragma once

#include <span>

#include "interface/interface_document.hpp"
#include "storage/storage_result.hpp"
#include "storage/tables/table_schema.hpp"

namespace korvell::storage {

inline constexpr std::uint32_t kMaxTableBlockPageSize = 200;
inline constexpr std::size_t kMaxTableBlockFields = 256;

// The first fault, as InvalidValue: "table" (id not 1 to 128 ASCII letters,
// digits or "_"), "interface table source" (page size outside 1 to 200, more
// than 256 fields, or a view source without fields or with a filter or sort
// of its own), "interface source view" (view id form), "interface table
// field" (a field named twice or not in the table); then the compiler's
// error for the block's own filter and sort.
Result<void> check_table_block_request(const contract::TableBlockSource& source, std::span<const FieldDef> fields);

}  // namespace korvell::storage
