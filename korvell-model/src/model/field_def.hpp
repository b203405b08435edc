// FieldDef: one field of a table (id, key, label and type, a Formula field
// carrying its definition and an Enrichment field its configuration), given
// in table position order wherever a table's fields are listed.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "model/field_type.hpp"

namespace korvell::model {

struct FieldDef {
  std::string id;
  std::string key;
  std::string label;
  model::FieldType type;
};

// The ids by which filters and sorts address the record's own creation and
// last-change times; no field has them.
inline constexpr std::string_view kCreatedAtFieldId = "_created_at";
inline constexpr std::string_view kModifiedAtFieldId = "_modified_at";
inline bool is_record_time_field(std::string_view id) { return id == kCreatedAtFieldId || id == kModifiedAtFieldId; }

// The field with this id (byte comparison), or null.
inline const FieldDef* find_field(std::span<const FieldDef> fields, std::string_view id) {
  for (const auto& field : fields) {
    if (field.id == id) return &field;
  }
  return nullptr;
}

}  // namespace korvell::model
