// Field semantics belong to the record model; these names stay for callers
// that still reach them through the formula library.
#pragma once

#include "model/field_semantics/mod.hpp"

namespace korvell::formula {

using model::FieldSemantic;
using model::guess_field_semantic;
using model::match_field_semantic;
using model::normalize_match_key;
using model::split_name_words;

}  // namespace korvell::formula
