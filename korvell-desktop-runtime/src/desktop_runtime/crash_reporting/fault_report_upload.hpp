// Fatal crashes (fatal signals and std::terminate) on Linux. The running
// process only captures: the platform's handlers write the fault report
// "fault-report.txt" to the data folder with async-signal-safe calls. The
// next start takes that report over: it removes the file, writes the crash
// record to "last-crash.json" whatever the consent (the diagnostic bundle
// shows it), and, when reporting is enabled and the daily claim succeeds,
// sends one fatal "$exception" event with the crashed thread's return
// addresses and the images that hold them, so the stack can be symbolicated
// on the service's side.
//
// The crash location, the key of the daily claim, is
// "<cause>@<image file name>+0x<address in the image's file>" of the crash
// site: the faulting instruction for a signal; for std::terminate, which has
// none, the innermost frame in the program's own image (the first listed).
// Without a site in a listed image it is the cause alone.
//
// Report properties, in order: "$exception_list" [{"type": "Panic", "value":
// location, "mechanism": {"type": "generic", "handled": false},
// "stacktrace": {"type": "raw", "frames": [{"platform": "native",
// "instruction_addr": "0x<16 hex>"}...]}}], "$exception_fingerprint"
// "desktop:panic:<location>", "$exception_level" "fatal", "$debug_images"
// [{"type": "elf", "debug_id", "code_id", "code_file", "image_addr",
// "image_vmaddr", "image_size"}...], then the fixed run of crash_reporter.hpp.
// Frames run from the outermost to the innermost, at most the 64 innermost;
// at most 64 images, only those holding a frame.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop_runtime/crash_reporting/crash_reporter.hpp"
#include "platform/crash/fault_capture.hpp"
#include "platform/json/value.hpp"

namespace korvell::desktop_runtime {

inline constexpr std::string_view kFaultReportFile = "fault-report.txt";
inline constexpr std::size_t kMaxReportedFrames = 64;
inline constexpr std::size_t kMaxDebugImages = 64;

// "0x" and 16 lower-case hex digits.
std::string address_text(std::uint64_t address);
// The first 16 bytes of an ELF build id (zero-padded) as the GUID symbol
// servers derive from it: the first three fields little-endian, upper-case
// hyphenated 8-4-4-4-12.
std::string elf_debug_id(const std::vector<std::uint8_t>& build_id);

std::string crash_location(const platform::crash::FaultReport& report);
// The reported frames: outermost first, the 64 innermost.
std::vector<std::uint64_t> reported_frames(const platform::crash::FaultReport& report);
platform::json::Array debug_images(const std::vector<platform::crash::LoadedImage>& images,
                                   const std::vector<std::uint64_t>& addresses);
platform::json::Object crash_report_properties(const platform::crash::FaultReport& report, const CrashRecord& record);

// Installs the capture for this process, writing to the data folder's
// fault report. Fails when the handlers cannot be set up.
std::expected<void, std::string> install_crash_capture(const std::filesystem::path& data_dir, std::string_view release);

struct PreviousCrash {
  platform::crash::FaultReport report;
  CrashRecord record;
};

// Takes the previous run's fault report out of the data folder (an
// incomplete one is removed too) and writes its "last-crash.json" (a failed
// write is ignored). `running_release` stands in when the report has none.
std::optional<PreviousCrash> take_previous_crash(const std::filesystem::path& data_dir,
                                                 std::string_view running_release);

enum class CrashReportOutcome { not_allowed, already_reported, sent, send_failed };
// Blocks for at most the sender's wait.
CrashReportOutcome report_previous_crash(CrashReporter& reporter, const PreviousCrash& crash);

// Start-up, once, before any window: builds the process's reporter, takes
// the previous run's crash, installs the capture, and sends the previous
// crash from a thread "panic-report" when allowed.
void start_crash_capture(CrashReporterOptions options);

}  // namespace korvell::desktop_runtime
