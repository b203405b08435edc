// Translating between the choice names people and agents write and the choice
// ids select cells store, and editing a field's choice list.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/cell_value.hpp"
#include "model/field_type.hpp"
#include "model/filter_spec.hpp"
#include "model/model_error.hpp"
#include "model/select_config.hpp"

namespace korvell::model {

// By name only: trimmed and lower-cased on both sides, first match in list
// order. No match gives the UnknownChoice payload (the trimmed text and every
// choice name).
std::expected<std::string, ModelError::UnknownChoice> find_choice_by_name(std::span<const SelectChoice> choices,
                                                                          std::string_view text);

// An exact id first, then a name as find_choice_by_name matches it.
ModelResult<std::string> resolve_choice_token(std::span<const SelectChoice> choices, std::string_view text);
std::optional<std::string> choice_id_for(std::span<const SelectChoice> choices, std::string_view text);
std::optional<std::string> choice_name_for_id(std::span<const SelectChoice> choices, std::string_view id);

// The tokens a select cell holds: a non-empty Text as itself, a Json array of
// strings as its strings; anything else none.
std::vector<std::string> cell_choice_names(const CellValue& value);
// The names of the cell's ids that still have a choice, joined with ", ";
// none when no id has one.
std::optional<std::string> choice_names_text(std::span<const SelectChoice> choices, const CellValue& value);
// Null for no ids, else Json holding the compact array of the ids.
CellValue choice_ids_to_json(std::span<const std::string> ids);

// One row of an edited choice list; a new choice has no id.
struct ChoiceEdit {
  std::string name;
  std::optional<std::string> id;
  ChoiceColor color = ChoiceColor::Blue;
};

// The new choice list in the order of the edits. Edits with an id keep it
// (it must be a current id, named once); new choices get "choice_" and 32
// random hex digits; names are trimmed. The list must pass
// validate_select_choices.
ModelResult<std::vector<SelectChoice>> apply_choice_edits(std::span<const SelectChoice> current,
                                                          std::span<const ChoiceEdit> edits);

// A fresh choice id from the secure random source; EntropyUnavailable when
// the source fails.
ModelResult<std::string> new_choice_id();

// A table field as the filter resolution needs it.
struct FieldTypeRef {
  std::string_view field_id;
  const FieldType* type;
};

// Rewrites, in place, choice names into ids in every condition on a select
// field without a json path (text values and text list elements). The first
// unknown name stops the walk; conditions before it stay rewritten.
ModelResult<void> resolve_filter_choices(FilterSpec& filter, std::span<const FieldTypeRef> fields);

}  // namespace korvell::model
