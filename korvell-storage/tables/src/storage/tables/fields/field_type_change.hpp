// Changing the type of a stored field and converting every stored value of
// it, in one commit of kind field_type_changed; the dry run that counts what
// would convert, be emptied or become blank; and the choice edits of select
// fields, which are type changes whose choices differ.
//
// A value after conversion is in exactly one class: blank (empty), emptied
// (does not convert; its cell is cleared, never an error) or converted.
// Number to Number, and Date to Date unless the time of day is dropped, only
// change how values are shown and convert nothing.
//
// Sync: operation 0 is "upsert_field" for a format-only change, else
// "convert_field" with "converter_version" 2; then the "upsert_cells"
// operations of every written record, in record id order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/cell_value.hpp"
#include "model/field_type.hpp"
#include "model/type_change_tally.hpp"
#include "storage/records/table_schema.hpp"

namespace korvell::storage {

inline constexpr std::uint32_t kConverterVersion = 2;
inline constexpr std::string_view kChangeFieldTypeMessage = "Change field type";
inline constexpr std::string_view kEditOptionsMessage = "Edit options";

struct ConversionEntry {
  std::string record_id;
  model::CellValue before;
  model::CellCoercion after;
};

struct FieldTypeChangePreview {
  std::vector<model::TypeChangeSample> samples;  // emptied ones first, at most 5
  std::uint64_t converted = 0;
  std::uint64_t emptied = 0;
  std::uint64_t blank = 0;
  bool operator==(const FieldTypeChangePreview&) const = default;
};

struct FieldTypeChangeResult {
  std::string field_id;
  std::string commit_id;
};

struct SelectOptionEdit {
  std::string name;
  std::optional<std::string> id;  // an existing choice's id
  model::ChoiceColor color = model::ChoiceColor::Blue;
};

Result<FieldTypeChangeResult> change_field_type(WorkspaceStore& store, std::string_view table_id,
                                                std::string_view field_id, const model::FieldType& new_type,
                                                bool from_agent_tool, std::string_view message);
Result<FieldTypeChangePreview> preview_field_type_change(WorkspaceStore& store, std::string_view table_id,
                                                         std::string_view field_id, const model::FieldType& new_type);
Result<model::FieldType> field_type_with_options(WorkspaceStore& store, std::string_view table_id,
                                                 std::string_view field_id, const std::vector<SelectOptionEdit>& edits);
// None when the edits leave the choices as they are (nothing written).
Result<std::optional<FieldTypeChangeResult>> edit_select_options(WorkspaceStore& store, std::string_view table_id,
                                                                 std::string_view field_id,
                                                                 const std::vector<SelectOptionEdit>& edits);
// The write step, also used when computed values become stored ones.
Result<FieldTypeChangeResult> apply_field_type_change(WorkspaceStore& store, std::string_view table_id,
                                                      const FieldDef& field, const model::FieldType& new_type,
                                                      const std::vector<ConversionEntry>& entries,
                                                      bool values_converted, bool from_agent_tool,
                                                      std::string_view message);

// Steps with names of their own.
Result<FieldDef> resolve_convertible_field(WorkspaceStore& store, std::string_view table_id, std::string_view field_id);
Result<model::FieldType> plan_field_type(WorkspaceStore& store, std::string_view table_id, const FieldDef& field,
                                         const model::FieldType& new_type);
bool is_format_only_change(const model::FieldType& old_type, const model::FieldType& new_type);
// Every stored value of the field converted to the target type, in record
// id order; empty cells give no entry.
Result<std::vector<ConversionEntry>> convert_field_values(WorkspaceStore& store, std::string_view table_id,
                                                          const FieldDef& field, const model::FieldType& target);

}  // namespace korvell::storage
