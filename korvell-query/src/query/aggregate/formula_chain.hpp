// The formula fields an aggregate reads, walked before they are compiled into
// SQL: a chain deeper than 12 or one that reaches itself is refused. `done`
// is shared by the calls for one query and ends holding every formula field
// the query reads; `visiting` holds the current path.
#pragma once

#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "model/field_def.hpp"
#include "model/model_error.hpp"

namespace korvell::query {

inline constexpr std::uint32_t kMaxFormulaChainDepth = 12;

model::ModelResult<void> check_formula_chain(std::string_view field_id, std::span<const model::FieldDef> fields,
                                             std::set<std::string>& done, std::set<std::string>& visiting,
                                             std::uint32_t depth);

}  // namespace korvell::query
