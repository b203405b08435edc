// The values of a page of records, read in one cached statement whose text
// depends only on the fields read: the page's record ids go in as one JSON
// array.
//
// Up to 32 fields are read one by one. A field whose stored form is a plain
// JSON string, number or boolean (text-like, select, number, boolean and
// date fields) is read as SQL values: its JSON type and its value, which
// become the cell by the record reader's rules for that type (a string for
// text-like and select fields, a finite number, true or false, an integer
// number of milliseconds). Every other field is read as its JSON text and
// typed by the record reader itself. Beyond 32 fields, one multi-path
// extraction, or the whole document when every field is read, keeps the
// column count fixed.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/tables/record_reading.hpp"
#include "storage/tables/table_schema.hpp"
#include "storage/workspace_store.hpp"

namespace korvell::storage {

inline constexpr std::size_t kNarrowFieldLimit = 32;

using FieldDefsById = std::map<std::string, FieldDef, std::less<>>;

FieldDefsById field_defs_by_id(const std::vector<FieldDef>& fields);

// `chosen` absent: every field of the table. Ids that name no field are
// ignored; an id holding a double quote or a backslash fails ("field id").
Result<std::map<std::string, CellMap>> load_page_values(WorkspaceStore& store, std::string_view table_id,
                                                        const std::vector<std::string>& record_ids,
                                                        const FieldDefsById& fields,
                                                        const std::optional<std::vector<std::string>>& chosen);

}  // namespace korvell::storage
