// Text rules shared by the exports of tables and interface blocks: the guard
// that keeps a spreadsheet from reading a cell as a formula, the quoting of
// one CSV field (always quoted, inner quotes doubled), the text an
// enrichment result cell exports as, export columns, and the file name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/field_def.hpp"

namespace korvell::query {

enum class ExportColumnKind : std::uint8_t { Text, Number, Boolean, Date, Json, Formula, Enrichment };

struct ExportColumn {
  std::string field_id;
  std::string key;
  std::string label;
  ExportColumnKind kind = ExportColumnKind::Text;
  bool operator==(const ExportColumn&) const = default;
};

std::string guard_spreadsheet_text(std::string_view text, bool raw);
void write_csv_field(std::string& out, std::string_view text);
std::string result_cell_export_text(std::string_view stored);
ExportColumn export_column_of_field(const model::FieldDef& field);
std::string export_file_name(std::string_view table_name, bool json);

}  // namespace korvell::query
