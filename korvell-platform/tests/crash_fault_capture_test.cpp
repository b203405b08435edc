#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <exception>
#include <fstream>
#include <functional>
#include <string>

#include "files_temp_folder.hpp"
#include "platform/crash/fault_capture.hpp"
#include "platform/crash/loaded_images.hpp"

namespace korvell::platform::crash {
namespace {

std::filesystem::path this_program() {
  std::array<char, 4096> buffer{};
  ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  return n > 0 ? std::filesystem::path(std::string(buffer.data(), static_cast<std::size_t>(n))) : "";
}

const LoadedImage* image_holding(const FaultReport& report, std::uint64_t address) {
  for (const auto& image : report.images) {
    if (address >= image.text_address && address - image.text_address < image.text_size) return &image;
  }
  return nullptr;
}

// Each fault runs in a forked child (a death test), which installs the
// capture and dies the way the fault makes it; the parent reads the report.
__attribute__((noinline)) void touch_unmapped_page() {
  // Read through a volatile so the optimiser cannot see the address.
  volatile std::uintptr_t address = 16;
  volatile int* unmapped = reinterpret_cast<volatile int*>(address);
  *unmapped = 1;
}

volatile bool g_never = false;

__attribute__((noinline)) int recurse_forever(int depth) {
  if (g_never) return 0;
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  return recurse_forever(depth + 1) + frame[0];
}

TEST(FaultCapture, FatalFaultsLeaveACompleteReport) {
  GTEST_FLAG_SET(death_test_style, "fast");
  struct Case {
    const char* name;
    std::function<void()> fault;
    int signal_number;
    const char* cause;
    bool has_pc;
  };
  const Case cases[] = {
      {"segfault", touch_unmapped_page, SIGSEGV, "SIGSEGV", true},
      {"stack overflow", [] { recurse_forever(0); }, SIGSEGV, "SIGSEGV", true},
      {"terminate", [] { std::terminate(); }, SIGABRT, "terminate", false},
      {"raised", [] { ::raise(SIGFPE); }, SIGFPE, "SIGFPE", true},
  };
  const auto program = this_program();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::TempFolder temp;
    const auto report_path = temp / "fault-report.txt";
    EXPECT_EXIT(
        {
          if (!install_fault_capture(report_path, "1.2.3\nforged=line")) std::_Exit(3);
          c.fault();
          std::_Exit(4);
        },
        ::testing::KilledBySignal(c.signal_number), std::string("korvell: fatal ") + c.cause);

    auto report = read_fault_report(report_path);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->cause, c.cause);
    EXPECT_EQ(report->release, "1.2.3");
    EXPECT_GT(report->unix_time, 1'600'000'000u);
    EXPECT_EQ(report->pc != 0, c.has_pc);
    ASSERT_FALSE(report->frames.empty());
    if (c.has_pc) {
      EXPECT_NE(image_holding(*report, report->pc), nullptr);
    }
    const LoadedImage* main_program = nullptr;
    for (const auto& image : report->images) {
      EXPECT_FALSE(image.build_id.empty());
      if (image.path == program.string()) main_program = &image;
    }
    ASSERT_NE(main_program, nullptr) << "the test program is listed under its own path";
    bool a_frame_in_the_program = false;
    for (auto frame : report->frames) a_frame_in_the_program |= image_holding(*report, frame) == main_program;
    EXPECT_TRUE(a_frame_in_the_program);
  }
}

TEST(FaultCapture, ReadsOnlyCompleteReports) {
  test_support::TempFolder temp;
  const std::string image = "image=0a0b 0x0000000000401000 0x0000000000001000 0x0000000000000100 /opt/a b\n";
  const std::string whole =
      "korvell-fault-v1\ncause=SIGBUS\nrelease=\nunix_time=7\npc=0x10\nframe=0x20\n" + image + "end\n";
  struct Case {
    const char* name;
    std::string text;
    bool readable;
  };
  const Case cases[] = {
      {"complete", whole, true},
      {"cut before end", whole.substr(0, whole.size() - 4), false},
      {"cut inside a line", whole.substr(0, 40), false},
      {"another format", "korvell-fault-v2\ncause=SIGBUS\nend\n", false},
      {"no cause", "korvell-fault-v1\nunix_time=7\nend\n", false},
      {"unknown line", "korvell-fault-v1\ncause=SIGBUS\nextra=1\nend\n", false},
      {"bad address", "korvell-fault-v1\ncause=SIGBUS\nframe=20\nend\n", false},
      {"bad build id", "korvell-fault-v1\ncause=SIGBUS\nimage=zz 0x1 0x1 0x1 p\nend\n", false},
  };
  for (const auto& c : cases) {
    auto path = temp / "report";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.text;
    EXPECT_EQ(read_fault_report(path).has_value(), c.readable) << c.name;
  }
  std::ofstream(temp / "r", std::ios::binary) << whole;
  auto report = read_fault_report(temp / "r");
  ASSERT_TRUE(report);
  EXPECT_EQ(report->cause, "SIGBUS");
  EXPECT_EQ(report->frames, std::vector<std::uint64_t>{0x20});
  ASSERT_EQ(report->images.size(), 1u);
  EXPECT_EQ(report->images[0].path, "/opt/a b");
  EXPECT_EQ(report->images[0].build_id, (std::vector<std::uint8_t>{0x0a, 0x0b}));
  EXPECT_EQ(report->images[0].text_address, 0x401000u);
  EXPECT_FALSE(read_fault_report(temp / "missing"));
}

TEST(LoadedImages, ListTheProgramWithItsBuildIdAndCode) {
  auto images = loaded_images();
  const auto program = this_program().string();
  auto here = reinterpret_cast<std::uint64_t>(&this_program);
  bool found = false;
  for (const auto& image : images) {
    if (image.path != program) continue;
    found = true;
    EXPECT_GE(image.build_id.size(), 16u);
    EXPECT_GE(here, image.text_address);
    EXPECT_LT(here - image.text_address, image.text_size);
  }
  EXPECT_TRUE(found);
  auto frames = capture_return_addresses(8);
  EXPECT_FALSE(frames.empty());
  EXPECT_LE(frames.size(), 8u);
}

}  // namespace
}  // namespace korvell::platform::crash
