// The check of a JSON pointer that formulas accept as a look-up path.
#pragma once

#include <string_view>

#include "model/model_error.hpp"

namespace korvell::formula {

inline constexpr std::size_t kMaxJsonPathBytes = 256;

// Valid when 1 to 256 bytes, beginning with "/", holding no ".." and no empty
// segment after the leading "/". Otherwise the invalid-value error "json path".
model::ModelResult<void> validate_json_path(std::string_view path);

}  // namespace korvell::formula
