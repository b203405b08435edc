// The program's entry: helper mode, command-line deep links, the data
// folder's single-instance lock (a second copy hands its links to the
// running one over the local socket and ends), crash capture, the staged
// update, analytics, then the Qt application with its launch step. Every
// end goes through the quit watchdog.
#pragma once

namespace korvell::gpui {

[[noreturn]] void app_main(int argc, char** argv);

}  // namespace korvell::gpui
