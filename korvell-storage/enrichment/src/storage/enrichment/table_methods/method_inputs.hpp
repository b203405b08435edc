// The inputs of the built-in table methods as the runner here reads them:
// the connector kit's plans (read_send_inputs, read_find_inputs, its value
// coercion) in the shapes of this layer. The rules live in the kit only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "connector_kit/table_methods/method_inputs.hpp"
#include "connector_kit/table_methods/table_methods.hpp"
#include "model/cell_value.hpp"
#include "model/enrichment_config.hpp"
#include "model/field_type.hpp"
#include "storage/database/storage_result.hpp"

namespace korvell::storage {

inline constexpr std::uint64_t kDefaultFindRowsLimit = connector_kit::kDefaultFindRowsLimit;
inline constexpr std::uint64_t kMaxFindRowsLimit = connector_kit::kMaxFindRowsLimit;
inline constexpr std::size_t kMaxSendMappings = connector_kit::kMaxSendMappings;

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
