// Override cells: a user's edit of a computed (formula or enrichment) cell,
// kept together with a fingerprint of the computed value it replaced. While
// the computation still gives that value the edit is shown; once it changes,
// the computed value wins.
//
// Stored form, a Json cell holding exactly:
//   {"$override":{"value":<tagged cell value>,"source":"<16 lowercase hex digits>"}}
// where the tagged cell value is the tagged JSON form of CellValue (never of
// kind Json) and the source is source_fingerprint of the computed value.
#pragma once

#include <optional>
#include <string>

#include "model/cell_value.hpp"

namespace korvell::model {

struct CellOverride {
  std::string source;  // 16 hexadecimal digits
  CellValue value;     // any kind but Json
  bool operator==(const CellOverride&) const = default;
};

// SHA-256 of the compact tagged form of the value; the first 8 bytes as 16
// lowercase hex digits. The kind counts: the text "3" and the number 3 differ.
std::string source_fingerprint(const CellValue& value);

CellValue make_override_cell(const CellValue& edited, const CellValue& computed);

// The override a cell holds, or none when the cell is a plain value (any
// departure from the stored form).
std::optional<CellOverride> parse_override_cell(const CellValue& cell);

// The edit while its fingerprint still matches the computed value byte for
// byte, else the computed value.
CellValue resolve_override(const std::optional<CellValue>& stored, const CellValue& computed);

}  // namespace korvell::model
