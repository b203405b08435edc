// Stored form of cells inside a record's data object, and the conversions
// between typed cells and that object.
//
// Stored form: text -> JSON string; finite number -> JSON number; boolean ->
// true/false; date -> integer milliseconds; JSON text -> a JSON string holding
// the checked text; the empty value has none (the member is absent).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "model/cell_value.hpp"
#include "platform/json/value.hpp"
#include "storage/database/storage_result.hpp"

namespace korvell::storage {

class WorkspaceStore;

Result<std::optional<platform::json::Value>> cell_value_json(const model::CellValue& value);
// Compact text of the stored form; none for the empty value.
Result<std::optional<std::string>> cell_value_text(const model::CellValue& value);
// Appends that text to `out`; false (nothing appended) for the empty value.
Result<bool> append_cell_value_text(std::string& out, const model::CellValue& value);

// The data object of a new record, members in ascending field id order.
Result<std::string> record_fields_json(const std::map<std::string, model::CellValue, std::less<>>& cells);
// Rewrites members holding a tagged cell ({"Text": ..} ...), read as the
// model reads tagged cells, into the stored form; the input comes back byte
// for byte when nothing changes.
Result<std::string> untag_record_fields(std::string_view data);

// Schedules the enrichment fields of every live auto-run grant of the table
// for a new record (inside the caller's write transaction).
Result<void> queue_record_auto_run_events(WorkspaceStore& store, std::string_view table_id, std::string_view record_id,
                                          std::int64_t now);

}  // namespace korvell::storage
