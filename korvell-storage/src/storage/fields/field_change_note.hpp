// The note that the commit of a one-field change carries: the field's label,
// "|", and the tag of its type ("text", "number", … "multi_select"). The whole
// note is at most 512 bytes: the label is cut at a character boundary to fit,
// the tag never is. A "|" inside the label stays as it is.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/field_type.hpp"

namespace korvell::storage {

inline constexpr std::size_t kMaxFieldNoteBytes = 512;

// "text", "single_select", …: the tag of the type's variant.
std::string_view field_type_tag(model::FieldTypeKind kind);
// None when the label is blank.
std::optional<std::string> commit_scope_field_entry(std::string_view label, const model::FieldType& type);

}  // namespace korvell::storage
