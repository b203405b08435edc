// Cell match keys: the canonical text under which one cell counts as holding
// the same value as another when rows are matched. Letter case and spacing,
// the way a web address or a LinkedIn page is written and the way an e-mail
// address is written fold away; a blank cell has no key and matches nothing.
// Pure: no settings, no state.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/cell_value.hpp"
#include "model/field_type.hpp"

namespace korvell::formula {

// Only the field type's variant matters.
std::optional<std::string> cell_match_key(model::FieldTypeKind type, const model::CellValue& value);
inline std::optional<std::string> cell_match_key(const model::FieldType& type, const model::CellValue& value) {
  return cell_match_key(type.kind(), value);
}

// A checked address in full lower case; none when it does not check.
std::optional<std::string> email_match_key(std::string_view text);
// The LinkedIn key, else the registrable domain; none for texts with an inner
// ASCII space and for texts that are no address.
std::optional<std::string> url_match_key(std::string_view text);
// White-space runs as one space, trimmed, in full lower case.
std::string text_match_key(std::string_view text);

}  // namespace korvell::formula
