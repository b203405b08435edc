// The one way the process ends: a thread "korvell-quit" runs the shutdown
// step (long-running services) and flushes standard output; the calling
// thread waits for it at most one second and then ends the process at once,
// without exit handlers or destructors of globals.
#pragma once

#include <chrono>
#include <functional>

namespace korvell::gpui {

inline constexpr std::chrono::milliseconds kQuitDeadline{1000};

[[noreturn]] void quit_watchdog(int status, std::function<void()> shutdown = {});

}  // namespace korvell::gpui
