// Fresh identifiers: a prefix, "_" and 32 lower-case hex digits (16 bytes
// from the secure random source), e.g. "choice_3f2a…".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "model/model_error.hpp"

namespace korvell::model {

inline constexpr std::size_t kNewIdRandomBytes = 16;

// EntropyUnavailable when the random source fails.
ModelResult<std::string> new_prefixed_id(std::string_view prefix);

}  // namespace korvell::model
