// Semantic kinds of a table's fields and of single values: the first field of
// a kind (judged by type, URL options and label), the de-duplication tiers a
// table suggests, and what kinds a text value looks like.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formula/match_keys/dedupe.hpp"
#include "model/field_def.hpp"
#include "model/field_semantics/mod.hpp"

namespace korvell::formula {

// Kinds a value's own form tells apart (addresses, phones, states, countries),
// so a field's label alone does not decide them.
bool is_address_like(model::FieldSemantic kind);

// The kind of a field as tables are searched for one; none for formula fields.
std::optional<model::FieldSemantic> semantic_kind_of_field(const model::FieldDef& field);

// The id of the first field, in table order, of the wanted kind.
std::optional<std::string> field_of_semantic_kind(std::span<const model::FieldDef> fields, model::FieldSemantic wanted);

// Up to three tiers, in the order e-mail, LinkedIn, domain with the name field.
std::vector<DedupeTier> suggest_dedupe_tiers(std::span<const model::FieldDef> fields);

// The kinds a text looks like: at most two, and two only as State then Country.
std::vector<model::FieldSemantic> value_semantic_kinds(std::string_view text);

}  // namespace korvell::formula
