#include "storage/fields/field_change_note.hpp"

#include "storage/tables/ids.hpp"

namespace korvell::storage {

std::string_view field_type_tag(model::FieldTypeKind kind) {
  using K = model::FieldTypeKind;
  switch (kind) {
    case K::Text: return "text";
    case K::Number: return "number";
    case K::Boolean: return "boolean";
    case K::Date: return "date";
    case K::Json: return "json";
    case K::Formula: return "formula";
    case K::Enrichment: return "enrichment";
    case K::Url: return "url";
    case K::Email: return "email";
    case K::Phone: return "phone";
    case K::SingleSelect: return "single_select";
    case K::MultiSelect: return "multi_select";
  }
  return "text";
}

std::optional<std::string> commit_scope_field_entry(std::string_view label, const model::FieldType& type) {
  std::string trimmed = trim_text(label);
  if (trimmed.empty()) return std::nullopt;
  std::string_view tag = field_type_tag(type.kind());
  std::size_t budget = kMaxFieldNoteBytes - 1 - tag.size();
  if (trimmed.size() > budget) {
    std::size_t cut = budget;
    while (cut > 0 && (static_cast<unsigned char>(trimmed[cut]) & 0xC0) == 0x80) --cut;
    trimmed.resize(cut);
  }
  return trimmed + "|" + std::string(tag);
}

}  // namespace korvell::storage
