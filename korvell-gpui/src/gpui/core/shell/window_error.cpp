#include "gpui/core/shell/window_error.hpp"

namespace korvell::gpui {

model::UserError internal_window_error() {
  return model::user_error(model::user_error_code::kInternalError, model::user_error_text::kActionFailed);
}

model::UserError window_error_from_storage(const model::ModelError& error) {
  return model::user_error_from_storage(error);
}

model::UserError window_error(const WindowFailure& failure) {
  if (const auto* user = std::get_if<model::UserError>(&failure)) return *user;
  if (const auto* storage = std::get_if<model::ModelError>(&failure)) return window_error_from_storage(*storage);
  return internal_window_error();
}

std::string window_error_sentence(const WindowFailure& failure) { return window_error(failure).message; }

}  // namespace korvell::gpui
