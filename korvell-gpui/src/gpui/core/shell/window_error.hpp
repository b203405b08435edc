// The window's one rule for showing a failure: every failure ends as one
// sentence. A UserError's sentence is shown verbatim; a storage failure the
// window meets itself becomes its kind's code with the generic sentence
// (the recovery sentence for StorageRecoveryRequired), never its detail;
// an internal text (a poisoned lock, a task's own wording) is never shown
// and becomes the internal-error sentence.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "model/model_error.hpp"
#include "model/user_error.hpp"

namespace korvell::gpui {

// The fixed pairs that window tasks raise themselves.
namespace window_error_text {
inline constexpr std::string_view kInvalidRequest = "Something about that request was invalid. Try again.";
inline constexpr std::string_view kAuthRevoked = "Access changed before this could run. Try again.";
inline constexpr std::string_view kAuthStale = "Your sign-in changed while this ran. Try again.";
inline constexpr std::string_view kAuthFenceUnavailable = "Sign-in state is unavailable. Restart Korvell.";
inline constexpr std::string_view kAgentContextClosed = "Agents for this workspace were closed. Reopen the workspace.";
}  // namespace window_error_text

model::UserError internal_window_error();
model::UserError window_error_from_storage(const model::ModelError& error);

// A failure as it reaches the window: a user error, a storage error, or an
// internal text that is never shown.
struct InternalFailure {
  std::string text;
};
using WindowFailure = std::variant<model::UserError, model::ModelError, InternalFailure>;
model::UserError window_error(const WindowFailure& failure);
// The one sentence shown.
std::string window_error_sentence(const WindowFailure& failure);

}  // namespace korvell::gpui
