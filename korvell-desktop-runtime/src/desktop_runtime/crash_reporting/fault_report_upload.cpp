#include "desktop_runtime/crash_reporting/fault_report_upload.hpp"

#include <pthread.h>

#include <algorithm>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "desktop_runtime/settings/small_json_file.hpp"
#include "platform/encoding/hex.hpp"

namespace korvell::desktop_runtime {
namespace {

using platform::crash::FaultReport;
using platform::crash::LoadedImage;
using platform::json::Array;
using platform::json::Object;
using platform::json::Value;

std::string file_name_of(std::string_view path) {
  auto cut = path.find_last_of("/\\");
  std::string name(cut == std::string_view::npos ? path : path.substr(cut + 1));
  return name.empty() ? "<main>" : name;
}

bool holds(const LoadedImage& image, std::uint64_t address) {
  return address >= image.text_address && address - image.text_address < image.text_size;
}

const LoadedImage* image_holding(const std::vector<LoadedImage>& images, std::uint64_t address) {
  for (const auto& image : images) {
    if (holds(image, address)) return &image;
  }
  return nullptr;
}

// The instruction the crash happened at (see the header).
std::optional<std::uint64_t> crash_site(const FaultReport& report) {
  if (report.pc != 0) return report.pc;
  if (report.images.empty()) return std::nullopt;
  const LoadedImage& program = report.images.front();
  for (auto frame : report.frames) {
    if (holds(program, frame)) return frame;
  }
  return std::nullopt;
}

}  // namespace

std::string address_text(std::uint64_t address) { return fmt::format("0x{:016x}", address); }

std::string elf_debug_id(const std::vector<std::uint8_t>& build_id) {
  std::array<std::uint8_t, 16> guid{};
  std::copy_n(build_id.begin(), std::min(build_id.size(), guid.size()), guid.begin());
  std::reverse(guid.begin(), guid.begin() + 4);
  std::reverse(guid.begin() + 4, guid.begin() + 6);
  std::reverse(guid.begin() + 6, guid.begin() + 8);
  std::string hex = platform::encoding::hex_encode(guid);
  std::transform(hex.begin(), hex.end(), hex.begin(), [](char c) { return c >= 'a' && c <= 'f' ? c - 32 : c; });
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
         hex.substr(20);
}

std::string crash_location(const FaultReport& report) {
  auto site = crash_site(report);
  const LoadedImage* image = site ? image_holding(report.images, *site) : nullptr;
  if (image == nullptr) return report.cause;
  std::uint64_t in_file = *site - image->text_address + image->text_file_address;
  return fmt::format("{}@{}+0x{:x}", report.cause, file_name_of(image->path), in_file);
}

std::vector<std::uint64_t> reported_frames(const FaultReport& report) {
  std::size_t kept = std::min(report.frames.size(), kMaxReportedFrames);
  std::vector<std::uint64_t> frames(report.frames.begin(), report.frames.begin() + static_cast<std::ptrdiff_t>(kept));
  std::reverse(frames.begin(), frames.end());
  return frames;
}

Array debug_images(const std::vector<LoadedImage>& images, const std::vector<std::uint64_t>& addresses) {
  Array out;
  for (const auto& image : images) {
    if (out.size() >= kMaxDebugImages) break;
    if (std::none_of(addresses.begin(), addresses.end(), [&](auto a) { return holds(image, a); })) continue;
    out.emplace_back(Object{{"type", "elf"},
                            {"debug_id", elf_debug_id(image.build_id)},
                            {"code_id", platform::encoding::hex_encode(image.build_id)},
                            {"code_file", file_name_of(image.path)},
                            {"image_addr", address_text(image.text_address)},
                            {"image_vmaddr", address_text(image.text_file_address)},
                            {"image_size", image.text_size}});
  }
  return out;
}

Object crash_report_properties(const FaultReport& report, const CrashRecord& record) {
  auto frames = reported_frames(report);
  Array frame_entries;
  for (auto frame : frames) {
    frame_entries.emplace_back(Object{{"platform", "native"}, {"instruction_addr", address_text(frame)}});
  }
  auto addresses = frames;
  if (report.pc != 0) addresses.push_back(report.pc);
  Object exception = crash_exception("Panic", record.location, false);
  exception.set("stacktrace", Object{{"type", "raw"}, {"frames", std::move(frame_entries)}});
  Object properties;
  properties.set("$exception_list", Array{Value(std::move(exception))});
  properties.set("$exception_fingerprint", "desktop:panic:" + record.location);
  properties.set("$exception_level", "fatal");
  properties.set("$debug_images", debug_images(report.images, addresses));
  append_fixed_run(properties, record.release);
  return properties;
}

std::expected<void, std::string> install_crash_capture(const std::filesystem::path& data_dir,
                                                       std::string_view release) {
  std::error_code ec;
  std::filesystem::create_directories(data_dir, ec);
  if (ec) return std::unexpected("cannot create " + data_dir.string() + ": " + ec.message());
  return platform::crash::install_fault_capture(data_dir / kFaultReportFile, release);
}

std::optional<PreviousCrash> take_previous_crash(const std::filesystem::path& data_dir,
                                                 std::string_view running_release) {
  const auto path = data_dir / kFaultReportFile;
  auto report = platform::crash::read_fault_report(path);
  std::error_code ec;
  std::filesystem::remove(path, ec);
  if (!report) return std::nullopt;
  CrashRecord record{report->release.empty() ? std::string(running_release) : report->release, std::string(kCrashOs),
                     crash_location(*report), report->unix_time};
  (void)write_small_file(data_dir / kLastCrashFile, crash_record_text(record));
  return PreviousCrash{std::move(*report), std::move(record)};
}

CrashReportOutcome report_previous_crash(CrashReporter& reporter, const PreviousCrash& crash) {
  if (!reporter.enabled() || !reporter.has_project_key()) return CrashReportOutcome::not_allowed;
  if (!reporter.claim_report_slot(crash.record)) return CrashReportOutcome::already_reported;
  bool accepted = reporter.send(reporter.report_body(crash_report_properties(crash.report, crash.record)));
  return accepted ? CrashReportOutcome::sent : CrashReportOutcome::send_failed;
}

void start_crash_capture(CrashReporterOptions options) {
  auto data_dir = options.data_dir;
  std::string release = options.release;
  init_crash_reporter(std::move(options));
  if (!data_dir) return;
  auto previous = take_previous_crash(*data_dir, release);
  (void)install_crash_capture(*data_dir, release);
  auto reporter = process_crash_reporter();
  if (!previous || !reporter || !reporter->enabled()) return;
  try {
    std::thread([reporter, crash = std::move(*previous)] {
      pthread_setname_np(pthread_self(), "panic-report");
      report_previous_crash(*reporter, crash);
    }).detach();
  } catch (const std::system_error&) {
    // No thread: the report is lost; "last-crash.json" still has the crash.
  }
}

}  // namespace korvell::desktop_runtime
