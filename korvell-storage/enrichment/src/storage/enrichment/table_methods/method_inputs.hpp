// The inputs of the built-in table methods, read from an enrichment column's
// input map. A plain string binding and a {"value": "<text>"} constant both
// count as literal text for names of tables and fields.
//
// find_rows:  value (bound to a field of the row), target_table, target_field,
//             return_fields [text…] (optional), limit (optional, 10)
// send_row:   target_table, mapping [{"from": source field id, "to": target field id}…],
//             overwrite "supplied" | "fill_empty", match_field (optional)
// send_list:  as send_row, plus list (a field, or {"field_id","json_path"}),
//             item_key [path…]; each mapping's "from" is a path inside an item
// Paths may be JSON pointers or dotted paths; they are kept as pointers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/cell_value.hpp"
#include "model/enrichment_config.hpp"
#include "model/field_type.hpp"
#include "storage/database/storage_result.hpp"

namespace korvell::storage {

inline constexpr std::uint64_t kDefaultFindRowsLimit = 10;
inline constexpr std::uint64_t kMaxFindRowsLimit = 10;
inline constexpr std::size_t kMaxSendMappings = 256;

struct FindRowsInputs {
  std::string value;  // source field id
  std::string target_table;
  std::string target_field;
  std::vector<std::string> return_fields;
  std::uint64_t limit = kDefaultFindRowsLimit;
};

struct MappingPair {
  std::string from;  // send_row: a source field id; send_list: a pointer inside the item
  std::string to_field_id;
};

struct ListSource {
  std::string field_id;
  std::string json_path;  // pointer; empty: the whole document
};

struct SendInputs {
  std::string target_table;
  std::vector<MappingPair> mapping;
  std::vector<std::string> item_key;
  std::optional<std::string> match_field;
  std::optional<ListSource> list;  // exactly for send_list
  bool fill_empty = false;
};

Result<FindRowsInputs> parse_find_rows_inputs(const model::EnrichmentConfig& config);
Result<SendInputs> parse_send_inputs(const model::EnrichmentConfig& config);

// The value as the target field stores it: unchanged when the field accepts
// it; for Text fields numbers and booleans become text. InvalidValue
// "inputs.mapping value" otherwise.
Result<model::CellValue> coerce_mapped_value(const model::CellValue& value, const model::FieldType& target_type);

}  // namespace korvell::storage
