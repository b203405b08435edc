#include "platform/crash/fault_capture.hpp"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ucontext.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <string_view>

#include "platform/encoding/hex.hpp"
#include "platform/files/read_file.hpp"

namespace korvell::platform::crash {
namespace {

constexpr std::size_t kMaxFrames = 128;
constexpr std::size_t kPathCapacity = 4096;
constexpr std::size_t kImageTextCapacity = 128 * 1024;
constexpr std::size_t kReportCap = 1024 * 1024;
constexpr std::size_t kReleaseCapacity = 64;
// Frames of write_report_from and its caller (the handler or
// write_fault_report): both are kept out of line so the count holds.
constexpr int kOwnFrames = 2;
constexpr int kWaitForOtherWriterSteps = 200;  // of 10 ms

// Everything the handler touches is prepared ahead in static storage.
char g_report_path[kPathCapacity];
char g_release[kReleaseCapacity];
char g_image_lines[kImageTextCapacity];
std::size_t g_image_lines_size = 0;
std::atomic<bool> g_report_started{false};
std::atomic<bool> g_report_finished{false};
std::terminate_handler g_previous_terminate = nullptr;

constexpr std::array kSignals{SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};

const char* signal_name(int signal_number) {
  switch (signal_number) {
    case SIGSEGV:
      return "SIGSEGV";
    case SIGBUS:
      return "SIGBUS";
    case SIGILL:
      return "SIGILL";
    case SIGFPE:
      return "SIGFPE";
    case SIGABRT:
      return "SIGABRT";
    case SIGTRAP:
      return "SIGTRAP";
    default:
      return "signal";
  }
}

// Async-signal-safe output: fixed buffers and write(2) only.
struct SafeWriter {
  int fd;
  void text(const char* s, std::size_t n) {
    while (n > 0) {
      ssize_t w = ::write(fd, s, n);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return;
      s += w;
      n -= static_cast<std::size_t>(w);
    }
  }
  void text(const char* s) { text(s, std::strlen(s)); }
  void hex(std::uint64_t v) {
    char buf[18] = {'0', 'x'};
    for (int i = 0; i < 16; ++i) buf[2 + i] = "0123456789abcdef"[(v >> (60 - 4 * i)) & 0xf];
    text(buf, sizeof buf);
  }
  void decimal(std::uint64_t v) {
    char buf[20];
    int n = 0;
    do {
      buf[19 - n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    text(buf + 20 - n, static_cast<std::size_t>(n));
  }
};

std::string image_line(const LoadedImage& image) {
  auto hex64 = [](std::uint64_t v) {
    char buf[19];
    std::snprintf(buf, sizeof buf, "0x%016llx", static_cast<unsigned long long>(v));
    return std::string(buf);
  };
  std::string path = image.path;
  for (char& c : path) {
    if (c == '\n' || c == '\r') c = '?';
  }
  return "image=" + encoding::hex_encode(image.build_id) + " " + hex64(image.text_address) + " " +
         hex64(image.text_file_address) + " " + hex64(image.text_size) + " " + path + "\n";
}

void prepare_image_lines() {
  std::string all;
  for (const auto& image : loaded_images()) {
    auto line = image_line(image);
    if (all.size() + line.size() > kImageTextCapacity) break;
    all += line;
  }
  std::memcpy(g_image_lines, all.data(), all.size());
  g_image_lines_size = all.size();
}

// Another thread is writing the report: give it time to finish, since this
// thread's fault ends the process as soon as the handler returns.
void wait_for_other_writer() {
  timespec step{0, 10'000'000};
  for (int i = 0; i < kWaitForOtherWriterSteps && !g_report_finished.load(); ++i) ::nanosleep(&step, nullptr);
}

__attribute__((noinline)) void write_report_from(const char* cause, std::uint64_t pc) {
  if (g_report_started.exchange(true)) {
    wait_for_other_writer();
    return;
  }
  SafeWriter err{STDERR_FILENO};
  err.text("korvell: fatal ");
  err.text(cause);
  err.text("\n");
  if (g_report_path[0] == '\0') return;
  int fd = ::open(g_report_path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  SafeWriter w{fd};
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  w.text("korvell-fault-v1\ncause=");
  w.text(cause);
  w.text("\nrelease=");
  w.text(g_release);
  w.text("\nunix_time=");
  w.decimal(now.tv_sec > 0 ? static_cast<std::uint64_t>(now.tv_sec) : 0);
  w.text("\npc=");
  w.hex(pc);
  w.text("\n");
  void* frames[kMaxFrames];
  int count = ::backtrace(frames, static_cast<int>(kMaxFrames));
  for (int i = kOwnFrames; i < count; ++i) {
    w.text("frame=");
    w.hex(reinterpret_cast<std::uint64_t>(frames[i]));
    w.text("\n");
  }
  w.text(g_image_lines, g_image_lines_size);
  w.text("end\n");
  ::fsync(fd);
  ::close(fd);
  g_report_finished.store(true);
}

__attribute__((noinline)) void on_fatal_signal(int signal_number, siginfo_t*, void* context) {
  std::uint64_t pc = 0;
#if defined(__x86_64__)
  if (context != nullptr)
    pc = static_cast<std::uint64_t>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
#else
  (void)context;
#endif
  write_report_from(signal_name(signal_number), pc);
  // Let the fault end the process as it would have without us.
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

[[noreturn]] __attribute__((noinline)) void on_terminate() {
  write_report_from("terminate", 0);
  std::abort();
}

}  // namespace

std::expected<void, std::string> install_fault_capture(const std::filesystem::path& report_path,
                                                       std::string_view release) {
  static std::mutex install_mutex;
  std::lock_guard guard(install_mutex);
  std::string path = report_path.string();
  if (path.empty() || path.size() >= kPathCapacity) return std::unexpected("fault report path is unusable");
  std::memcpy(g_report_path, path.c_str(), path.size() + 1);
  release = release.substr(0, std::min({release.size(), kReleaseCapacity - 1, release.find_first_of("\r\n")}));
  std::memcpy(g_release, release.data(), release.size());
  g_release[release.size()] = '\0';

  static bool installed = false;
  if (installed) return {};
  prepare_image_lines();
  // backtrace loads its unwinder on first use, which may allocate: do it now.
  void* warm[4];
  ::backtrace(warm, 4);

  static std::array<char, 64 * 1024> alternate_stack;
  stack_t stack{};
  stack.ss_sp = alternate_stack.data();
  stack.ss_size = alternate_stack.size();
  if (::sigaltstack(&stack, nullptr) != 0) return std::unexpected("cannot set the alternate signal stack");
  struct sigaction action {};
  action.sa_sigaction = on_fatal_signal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (int signal_number : kSignals) {
    if (::sigaction(signal_number, &action, nullptr) != 0) return std::unexpected("cannot install a signal handler");
  }
  g_previous_terminate = std::set_terminate(on_terminate);
  installed = true;
  return {};
}

__attribute__((noinline)) void write_fault_report(const char* cause, std::uint64_t pc) { write_report_from(cause, pc); }

std::optional<FaultReport> read_fault_report(const std::filesystem::path& path) {
  auto text = files::read_text_file(path, kReportCap);
  if (!text) return std::nullopt;
  auto read_hex = [](std::string_view s, std::uint64_t& out) {
    if (!s.starts_with("0x")) return false;
    auto r = std::from_chars(s.data() + 2, s.data() + s.size(), out, 16);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
  };
  FaultReport report;
  std::string_view rest = *text;
  bool first = true, ended = false;
  while (!rest.empty() && !ended) {
    auto end = rest.find('\n');
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view line = rest.substr(0, end);
    rest = rest.substr(end + 1);
    if (first) {
      if (line != "korvell-fault-v1") return std::nullopt;
      first = false;
    } else if (line == "end") {
      ended = true;
    } else if (line.starts_with("cause=")) {
      report.cause = std::string(line.substr(6));
    } else if (line.starts_with("release=")) {
      report.release = std::string(line.substr(8));
    } else if (line.starts_with("unix_time=")) {
      auto s = line.substr(10);
      if (std::from_chars(s.data(), s.data() + s.size(), report.unix_time).ec != std::errc()) return std::nullopt;
    } else if (line.starts_with("pc=")) {
      if (!read_hex(line.substr(3), report.pc)) return std::nullopt;
    } else if (line.starts_with("frame=")) {
      std::uint64_t frame = 0;
      if (!read_hex(line.substr(6), frame)) return std::nullopt;
      report.frames.push_back(frame);
    } else if (line.starts_with("image=")) {
      std::string_view fields = line.substr(6);
      std::array<std::string_view, 4> parts;
      for (auto& part : parts) {
        auto space = fields.find(' ');
        if (space == std::string_view::npos) return std::nullopt;
        part = fields.substr(0, space);
        fields = fields.substr(space + 1);
      }
      LoadedImage image;
      auto id = encoding::hex_decode(parts[0]);
      if (!id || !read_hex(parts[1], image.text_address) || !read_hex(parts[2], image.text_file_address) ||
          !read_hex(parts[3], image.text_size)) {
        return std::nullopt;
      }
      image.build_id = std::move(*id);
      image.path = std::string(fields);
      report.images.push_back(std::move(image));
    } else {
      return std::nullopt;
    }
  }
  if (!ended || report.cause.empty()) return std::nullopt;
  return report;
}

}  // namespace korvell::platform::crash
