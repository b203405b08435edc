// The plans a table-method run reads from its column's input map, once per
// run: read_send_inputs for send_row and send_list, read_find_inputs for
// find_rows. Each input used is tested here again (the labels differ from the
// column check's codes); a refusal fails the whole run with InvalidValue
// "inputs.<key>" ("inputs.path" for any bad item path).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/input_binding.hpp"
#include "model/model_error.hpp"

namespace korvell::connector_kit {

inline constexpr std::uint64_t kDefaultFindRowsLimit = 10;

struct SendMapping {
  std::string from;  // send_row: a source field id as written; send_list: a pointer into each item
  std::string to_field_id;
  bool operator==(const SendMapping&) const = default;
};

struct ListSource {
  std::string field_id;
  std::string pointer;                 // empty: the field's whole value is the list
  std::vector<std::string> item_keys;  // pointers, tried in order
  bool operator==(const ListSource&) const = default;
};

struct SendPlan {
  std::string target_table_id;       // as written
  std::vector<SendMapping> mapping;  // 1 to 256
  std::optional<std::string> match_field;
  std::optional<ListSource> list;  // send_list only
  bool fill_empty = false;
  bool operator==(const SendPlan&) const = default;
};

struct FindPlan {
  std::string value_field_id;
  std::string target_table_id;
  std::string target_field_id;
  std::vector<std::string> return_fields;
  std::uint64_t limit = kDefaultFindRowsLimit;  // the range is enforced when the column is saved
  bool operator==(const FindPlan&) const = default;
};

model::ModelResult<SendPlan> read_send_inputs(std::string_view method_id, const model::InputMap& inputs);
model::ModelResult<FindPlan> read_find_inputs(const model::InputMap& inputs);

// A literal non-blank JSON string, as written.
model::ModelResult<std::string> required_text_input(const model::InputMap& inputs, std::string_view key,
                                                    std::string_view label);
// A JSON pointer (returned trimmed) or a dotted path turned into one.
model::ModelResult<std::string> read_item_path(std::string_view text);
model::ModelResult<std::vector<std::string>> read_item_keys(std::span<const platform::json::Value> keys);

}  // namespace korvell::connector_kit
