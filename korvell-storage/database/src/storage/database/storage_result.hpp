// The result type of every storage operation, and the one mapping of
// SQLite and file-system failures: their detail is dropped and they become
// `StorageFailed`, so no error text of the engine or the kernel reaches a user.
#pragma once

#include <expected>
#include <string>
#include <utility>

#include "model/model_error.hpp"

namespace korvell::storage {

using model::ModelError;
template <typename T>
using Result = model::ModelResult<T>;

inline std::unexpected<ModelError> fail(ModelError error) { return std::unexpected<ModelError>(std::move(error)); }
inline std::unexpected<ModelError> storage_failed() { return fail(ModelError::StorageFailed{}); }
inline std::unexpected<ModelError> recovery_required() { return fail(ModelError::StorageRecoveryRequired{}); }
inline std::unexpected<ModelError> invalid_value(std::string subject) {
  return fail(ModelError::InvalidValue{std::move(subject)});
}

}  // namespace korvell::storage
