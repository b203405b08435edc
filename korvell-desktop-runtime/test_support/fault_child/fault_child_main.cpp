// Test-only: installs the crash capture for a data folder the way start-up
// does, then crashes as told ("segv" or "terminate"). Exit status 2 means
// the capture could not be installed, 3 that the crash did not happen.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string_view>

#include "desktop_runtime/crash_reporting/fault_report_upload.hpp"

namespace {

__attribute__((noinline)) void touch_unmapped_page() {
  // Read through a volatile so the optimiser cannot see the address.
  volatile std::uintptr_t address = 16;
  volatile int* unmapped = reinterpret_cast<volatile int*>(address);
  *unmapped = 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: korvell-fault-child <data folder> <release> segv|terminate\n", stderr);
    return 2;
  }
  if (!korvell::desktop_runtime::install_crash_capture(argv[1], argv[2])) return 2;
  std::string_view how = argv[3];
  if (how == "segv") touch_unmapped_page();
  if (how == "terminate") std::terminate();
  return 3;
}
