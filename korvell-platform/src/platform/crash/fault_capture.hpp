// Crash capture for faults the process cannot survive: fatal signals (run on
// an alternate stack, so a stack overflow is caught too) and std::terminate.
// The handler only does async-signal-safe work: it writes a fault report to a
// file chosen at installation and lets the fault go on; the report is read
// and sent at the next start. The list of loaded images is taken when the
// capture is installed, since the loader cannot be asked inside a handler.
// The handler also writes "korvell: fatal <cause>" to standard error. When
// several threads fault at once, the first writes the report and the others
// wait (at most 2 s) for it to be complete before the process ends.
// The alternate stack belongs to the thread that installed the capture, so
// only that thread's stack overflows are caught; other threads' faults are.
//
// Fault report file, text, one item per line, in this order:
//   korvell-fault-v1
//   cause=<SIGSEGV|SIGBUS|SIGILL|SIGFPE|SIGABRT|SIGTRAP|terminate>
//   release=<the version given at installation; may be empty>
//   unix_time=<decimal seconds>
//   pc=0x<hex>                                  the faulting instruction (0 for terminate)
//   frame=0x<hex>                               zero or more, innermost first,
//                                               the capture's own frames left out
//   image=<build id hex> <text address> <file address> <size> <path>   (addresses 0x hex)
//   end
// A file without the final "end" line was cut short and is not a report.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/crash/loaded_images.hpp"

namespace korvell::platform::crash {

struct FaultReport {
  std::string cause;
  std::string release;
  std::uint64_t unix_time = 0;
  std::uint64_t pc = 0;
  std::vector<std::uint64_t> frames;  // innermost first
  std::vector<LoadedImage> images;
};

// Installs the handlers once per process (later calls only change the report
// path and release). `release` is cut at 63 bytes and at a line break. Fails
// when the alternate stack or a handler cannot be set up.
std::expected<void, std::string> install_fault_capture(const std::filesystem::path& report_path,
                                                       std::string_view release);

// Writes a report for `cause` now, through the same code the handlers run.
// Only one report is written per process, as a fault ends it.
void write_fault_report(const char* cause, std::uint64_t pc);

// The report at `path`, none when there is no complete one.
std::optional<FaultReport> read_fault_report(const std::filesystem::path& path);

}  // namespace korvell::platform::crash
