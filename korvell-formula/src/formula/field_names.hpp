// Field references by name. Users and agents write {Company Name}; formulas
// are stored with field ids. This resolves a written reference to its field
// (by id, exact label, label ignoring case) with did-you-mean suggestions,
// and rewrites a typed formula into its stored form: every reference as
// {field id} and every "??" chain as a FIRST_NONBLANK call.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/field_def.hpp"
#include "model/model_error.hpp"

namespace korvell::formula {

// The field a written reference means, or the message explaining why none.
std::expected<const model::FieldDef*, std::string> resolve_formula_field_name(std::span<const model::FieldDef> fields,
                                                                              std::string_view written);

// The id of the field a name means, or UnresolvedName with the labels of the
// first 50 fields.
model::ModelResult<std::string> resolve_field_by_name(std::span<const model::FieldDef> fields, std::string_view name);

struct FieldRefSpan {
  std::uint64_t start = 0;  // the "{"
  std::uint64_t end = 0;    // just after the "}"
  std::string text;         // between the braces
  bool operator==(const FieldRefSpan&) const = default;
};
model::ModelResult<std::vector<FieldRefSpan>> formula_field_ref_spans(std::string_view text);

model::ModelResult<std::string> replace_formula_field_names(std::string_view text,
                                                            std::span<const model::FieldDef> fields);

// Never fails: any doubt leaves the text unchanged.
std::string rewrite_if_empty_chains(std::string_view text);

struct StoredFormula {
  std::string expression;
  std::vector<std::string> referenced_field_ids;  // sorted
};
model::ModelResult<StoredFormula> resolve_formula_field_names(std::string_view typed,
                                                              std::span<const std::string> current_references,
                                                              std::span<const model::FieldDef> fields);

// A two-step stacked formula as its primary and fallback texts (a fallback
// that is a text literal given as its content); otherwise the whole text.
std::pair<std::string, std::optional<std::string>> split_fallback_formula(std::string_view text);

}  // namespace korvell::formula
