// Reads that the window must not wait on for ever: a watchdog thread
// "korvell-read-deadline" interrupts the connection when the read has not
// finished within the deadline, and the read's failure then counts as timed
// out. A read inside an open transaction is never interrupted (it could
// undo the caller's work), nor is one whose watchdog cannot be started.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <variant>

#include "model/model_error.hpp"
#include "storage/database/workspace_store.hpp"

namespace korvell::desktop_runtime {

inline constexpr std::chrono::seconds kReadDeadline{8};

struct ReadTimedOut {};

template <typename T>
using TimedReadOutcome = std::variant<T, ReadTimedOut, model::ModelError>;

namespace detail {
// Runs `read` with the watchdog; true in `timed_out` when it interrupted.
void run_with_watchdog(storage::WorkspaceStore& store, std::chrono::milliseconds deadline,
                       const std::function<void()>& read, bool& timed_out);
}  // namespace detail

template <typename T>
TimedReadOutcome<T> run_read_with_deadline(
    storage::WorkspaceStore& store,
    const std::function<model::ModelResult<T>(storage::WorkspaceStore&, const std::string&)>& read,
    std::chrono::milliseconds deadline = kReadDeadline) {
  const std::string workspace_id = store.workspace_id();
  std::optional<model::ModelResult<T>> result;
  bool timed_out = false;
  detail::run_with_watchdog(
      store, deadline, [&] { result.emplace(read(store, workspace_id)); }, timed_out);
  if (!*result) {
    if (timed_out) return ReadTimedOut{};
    return result->error();
  }
  return std::move(**result);
}

}  // namespace korvell::desktop_runtime
