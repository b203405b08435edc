// The three-way merge behind undo and redo of one table change. Given the
// table right before the change, right after it, and now, the merge takes
// back what the change did wherever the table still looks as the change left
// it, keeps every later edit the change did not touch, and reports each place
// where the change's effect was edited again since. Pure: no storage.
//
// One rule decides every item (field definition, record, cell): when
// before's item equals after's, current's stays; otherwise before's wins,
// and a conflict is listed unless current's item still equals after's.
// Absence counts as an item, and a JSON null cell counts as absent.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/json/value.hpp"
#include "storage/records/table_schema.hpp"
#include "storage/history/snapshots/chunk_payload.hpp"

namespace korvell::storage {

// One record of a version: its stored fields object (every member, also
// those of fields the version does not have) and the text it was read from.
struct VersionRecord {
  platform::json::Object cells;            // field id -> cell value, in insertion order
  std::optional<std::string> fields_json;  // the stored text the cells were read from
  std::int64_t position = 0;               // as stored
};

// One table as a kept version holds it, or as read the same way from the
// live tables (which carry no views).
struct TableVersion {
  std::string table_id;
  std::string table_name;
  std::vector<FieldDef> fields;  // in field order
  std::vector<std::string> record_order;
  std::vector<SnapshotView> views;
  std::map<std::string, VersionRecord> records;
};

// An empty record id marks a field definition; an empty field id a whole
// record; both set, one cell.
struct MergeConflict {
  std::string record_id;
  std::string field_id;
  bool operator==(const MergeConflict&) const = default;
};

struct MergedTableVersion {
  TableVersion version;
  std::vector<MergeConflict> conflicts;  // in the order found
};

MergedTableVersion merge_table_versions(const TableVersion& before, const TableVersion& after,
                                        const TableVersion& current);

// Same kind; strings byte for byte; numbers by their written form (1 and 1.0
// differ); arrays in order; objects with the same members in any order.
bool json_values_equal(const platform::json::Value& a, const platform::json::Value& b);

}  // namespace korvell::storage
