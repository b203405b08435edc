// What one batch of a send column writes into its target table: new
// records, changes to existing ones, the row links that remember which
// target record each sent item became, and every source row's answer. Pure:
// the table-method runner gathers the links, matches, existing records and
// row count from the workspace and writes the outcome.
//
// Each item goes to its linked record, else (only without a link) to the
// record its match field found, else to a record created earlier in the batch
// with the same match key, else to a new record "record_<32 hex>". Items are
// compared with records as stored, not with changes planned in the batch.
//
// Answer of one source row (members in this order):
//   {"status": "created" | "updated" | "unchanged", "target_table_id",
//    "sent": created + updated, "created", "updated", "unchanged", "skipped",
//    "record_ids": [at most 10 target record ids, in item order]}
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "connector_kit/table_methods/method_inputs.hpp"
#include "model/cell_value.hpp"
#include "model/field_def.hpp"
#include "platform/json/value.hpp"

namespace korvell::connector_kit {

inline constexpr std::uint64_t kTargetRowCap = 2'000'000;
inline constexpr std::size_t kMaxAnswerRecordIds = 10;

using SendCells = std::map<std::string, model::CellValue, std::less<>>;  // field id -> value

struct SendItem {
  std::string item_key;
  SendCells cells;
};

struct SendSourceRow {
  std::string record_id;
  std::vector<SendItem> items;
  std::uint64_t skipped = 0;
};

using SendTargets = std::map<std::pair<std::string, std::string>, std::string>;  // (record, item key) -> target

struct SendContext {
  SendTargets row_links;
  SendTargets match_field_matches;
  std::map<std::string, SendCells> existing_records;
  std::uint64_t target_row_count = 0;
  std::uint64_t row_cap = kTargetRowCap;
};

struct SendNewRecord {
  std::string record_id;
  std::string table_id;
  SendCells cells;
  bool operator==(const SendNewRecord&) const = default;
};

struct SendLink {
  std::string source_record_id;
  std::string item_key;
  std::string target_record_id;
  bool operator==(const SendLink&) const = default;
};

struct SendOutcome {
  std::string target_table_id;
  std::uint64_t created = 0;
  std::uint64_t updated = 0;
  std::uint64_t unchanged = 0;
  std::vector<model::FieldDef> target_fields;
  std::vector<SendNewRecord> new_records;
  std::vector<SendLink> links;
  std::vector<std::pair<std::string, platform::json::Value>> answers;  // (source record id, answer)
  std::map<std::string, SendCells> updates;
};

// InvalidValue "target row cap" when the batch would grow the target table
// beyond the cap, "table" for a target table id that is no identifier.
model::ModelResult<SendOutcome> plan_row_sends(const SendPlan& plan, std::span<const model::FieldDef> target_fields,
                                               std::span<const SendSourceRow> rows, const SendContext& context);

// The cells of an item that must be written to a record holding `current`,
// in field id order: equal cells are skipped, and with fill_empty so are the
// record's filled cells (anything but empty or blank text).
std::vector<std::pair<std::string, model::CellValue>> changed_cells(const SendCells& item, const SendCells& current,
                                                                    bool fill_empty);

// The value as the target field stores it; numbers and booleans become text
// for text fields; InvalidValue "inputs.mapping value" otherwise.
model::ModelResult<model::CellValue> coerce_sent_cell(const model::CellValue& value, const model::FieldType& type);

}  // namespace korvell::connector_kit
