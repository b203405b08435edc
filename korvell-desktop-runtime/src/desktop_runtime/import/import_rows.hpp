// Turning a checked CSV file and the user's column mapping into what storage
// writes: the new fields (with select choices gathered from the file) and
// one row per data record, each value converted by its field's type. Values
// that do not fit their field become empty cells and are counted. Nothing is
// written here.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "desktop_runtime/import/csv_reading.hpp"
#include "model/cell_value.hpp"
#include "model/field_type.hpp"
#include "model/model_error.hpp"
#include "storage/records/record_reading.hpp"
#include "storage/records/table_schema.hpp"

namespace korvell::desktop_runtime {

struct ImportColumnMapping {
  struct Skip {};
  struct ExistingField {
    std::string field_id;
  };
  struct NewField {
    std::string key;
    std::string label;
    model::FieldType field_type;
  };
  std::variant<Skip, ExistingField, NewField> target;
};

struct ImportPlan {
  std::string table_id;
  std::vector<storage::FieldDef> new_fields;
  std::vector<storage::RecordRow> rows;
  std::map<std::string, std::uint64_t> misfits;  // field id -> values left empty
};

// A fresh reader over the whole text, its header read, with the scan's format.
using CsvReaderFactory = std::function<std::expected<CsvReader, CsvReadError>()>;

// The cell for one value; a value that does not fit counts one misfit under
// the field's id and becomes the empty value.
model::ModelResult<model::CellValue> import_cell_value(std::string_view value, const storage::FieldDef& field,
                                                       std::map<std::string, std::uint64_t>& misfits);

// A row is kept when any of its mapped values held something, even when all
// of them were misfits (it then stays with empty cells, and the misfits are
// counted), so no record of the file vanishes silently.
model::ModelResult<ImportPlan> build_import_rows(const std::string& table_id, const CsvReaderFactory& open_reader,
                                                 std::size_t header_count,
                                                 const std::vector<ImportColumnMapping>& mappings,
                                                 const std::vector<storage::FieldDef>& fields);

}  // namespace korvell::desktop_runtime
