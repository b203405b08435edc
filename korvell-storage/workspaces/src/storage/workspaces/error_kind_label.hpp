// The label under which a failure of opening a workspace is reported to
// crash reporting: the carried name for EmptyId, EmptyValue and
// InvalidValue, a fixed lower-case label for the other kinds, and nothing for
// AuthorizationRevoked, which is never reported.
#pragma once

#include <optional>
#include <string>

#include "model/model_error.hpp"

namespace korvell::storage {

std::optional<std::string> error_kind_label(const model::ModelError& error);

}  // namespace korvell::storage
