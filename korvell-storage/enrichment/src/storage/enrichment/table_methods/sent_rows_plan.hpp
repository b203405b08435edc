// The per-item decisions of the send methods, made by the connector kit's
// send plan (plan_row_sends) and handed over in this layer's shapes: each
// item goes to its linked target row, else to the row its match field found,
// else to a row made earlier in the batch with the same match key, else to a
// new row; with fill_empty only empty cells of an existing row are filled.
//
// Answer of one source record (members in this order):
//   {"status": "created" | "updated" | "unchanged", "target_table_id",
//    "sent": created + updated, "created", "updated", "unchanged", "skipped",
//    "record_ids": [at most 10 target record ids, item order]}
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "connector_kit/table_methods/send_plan.hpp"
#include "storage/enrichment/table_methods/find_rows.hpp"
#include "storage/enrichment/table_methods/method_inputs.hpp"
#include "storage/records/record_reading.hpp"

namespace korvell::storage {

inline constexpr std::uint64_t kTargetRowCap = connector_kit::kTargetRowCap;
inline constexpr std::size_t kMaxAnswerRecordIds = connector_kit::kMaxAnswerRecordIds;

struct ListItem {
  std::string item_key;
  CellMap cells;  // target field id -> value
};

struct SourceRowItems {
  std::string record_id;
  std::vector<ListItem> items;
  std::uint64_t skipped = 0;
};

struct RowLink {
  std::string source_record_id;
  std::string item_key;
  std::string target_record_id;
  bool operator==(const RowLink&) const = default;
};

struct SentRowsSummary {
  std::string target_table_id;
  std::uint64_t created = 0;
  std::uint64_t updated = 0;
  std::uint64_t unchanged = 0;
  bool operator==(const SentRowsSummary&) const = default;
};

struct SentRowsPlan {
  SentRowsSummary summary;
  std::vector<FieldDef> target_fields;
  std::vector<RecordRow> new_rows;  // creation order
  std::vector<RowLink> links;
  std::vector<MethodAnswer> answers;
  std::map<std::string, CellMap> updates;  // existing target rows whose cells change
};

using ItemTargets = std::map<std::pair<std::string, std::string>, std::string>;  // (record, item key) -> target

// InvalidValue "target row cap" when rows are to be created beyond the cap.
Result<SentRowsPlan> plan_sent_rows(const SendInputs& inputs, const std::vector<FieldDef>& target_fields,
                                    const std::vector<SourceRowItems>& items, const ItemTargets& links,
                                    const ItemTargets& matches, const std::map<std::string, CellMap>& current,
                                    std::uint64_t record_count, std::uint64_t row_cap);

}  // namespace korvell::storage
