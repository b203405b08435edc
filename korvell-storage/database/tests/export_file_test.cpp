#include "storage/database/files/export_file.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <regex>
#include <string>
#include <vector>

#include "temp_folder.hpp"

namespace korvell::storage {
namespace {

using testing::read_file;
using testing::TempFolder;
using testing::write_file;

const model::UserError kExportFileError{"KORVELL_EXPORT_FILE", "Korvell could not write the export file."};

std::vector<std::string> entries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Caps the size of files this process may write, so a write fails with EFBIG.
class FileSizeCap {
 public:
  explicit FileSizeCap(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit capped = saved_;
    capped.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &capped);
  }
  ~FileSizeCap() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

TEST(ExportFile, TemporaryFileIsHiddenBesideTheDestinationWithARandomId) {
  TempFolder folder;
  const auto destination = folder / "Leads.csv";
  auto first = begin_export_file(destination);
  auto second = begin_export_file(destination);
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(first->temporary_path().parent_path(), folder.path());
  EXPECT_TRUE(
      std::regex_match(first->temporary_path().filename().string(), std::regex(R"(\.Leads\.csv\.[0-9a-f]{16}\.part)")));
  EXPECT_NE(first->temporary_path(), second->temporary_path());
  EXPECT_TRUE(std::filesystem::exists(first->temporary_path()));
  EXPECT_FALSE(std::filesystem::exists(destination));
}

TEST(ExportFile, FinishMovesTheWholeFileIntoPlace) {
  TempFolder folder;
  const auto destination = folder / "out.jsonl";
  write_file(destination, "old contents");
  auto writer = begin_export_file(destination);
  ASSERT_TRUE(writer.has_value());
  // Small pieces stay in the buffer; a piece larger than it goes straight through.
  const std::string large(kExportFileBufferBytes + 10, 'x');
  std::string expected;
  for (const std::string& piece : {std::string("first\n"), large, std::string("last\n")}) {
    ASSERT_TRUE(write_export_file(*writer, piece).has_value());
    expected += piece;
  }
  ASSERT_TRUE(finish_export_file(std::move(*writer), destination).has_value());
  EXPECT_EQ(read_file(destination), expected);
  EXPECT_EQ(entries(folder.path()), std::vector<std::string>{"out.jsonl"});
}

TEST(ExportFile, EmptyExportIsAnEmptyFile) {
  TempFolder folder;
  const auto destination = folder / "empty.csv";
  auto writer = begin_export_file(destination);
  ASSERT_TRUE(writer.has_value());
  ASSERT_TRUE(finish_export_file(std::move(*writer), destination).has_value());
  EXPECT_TRUE(std::filesystem::exists(destination));
  EXPECT_EQ(read_file(destination), "");
}

TEST(ExportFile, DroppedWriterLeavesNothing) {
  TempFolder folder;
  const auto destination = folder / "out.csv";
  {
    auto writer = begin_export_file(destination);
    ASSERT_TRUE(writer.has_value());
    ASSERT_TRUE(write_export_file(*writer, std::string(kExportFileBufferBytes * 2, 'a')).has_value());
    // A moved-from writer must not remove the file its new owner still writes.
    ExportFileWriter moved = std::move(*writer);
    EXPECT_TRUE(std::filesystem::exists(moved.temporary_path()));
  }
  EXPECT_TRUE(entries(folder.path()).empty());
}

TEST(ExportFile, UnwritableDestinationsAreTheExportFileError) {
  TempFolder folder;
  std::filesystem::create_directory(folder / "taken");
  struct Case {
    const char* name;
    std::filesystem::path begin_at;
    std::filesystem::path finish_at;
  };
  const Case cases[] = {
      {"missing folder", folder / "missing" / "out.csv", folder / "missing" / "out.csv"},
      {"no file name", folder.path() / "", folder.path() / ""},
      {"destination is a folder", folder / "taken", folder / "taken"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto writer = begin_export_file(c.begin_at);
    if (!writer) {
      EXPECT_EQ(writer.error(), kExportFileError);
      continue;
    }
    ASSERT_TRUE(write_export_file(*writer, "data").has_value());
    auto finished = finish_export_file(std::move(*writer), c.finish_at);
    ASSERT_FALSE(finished.has_value());
    EXPECT_EQ(finished.error(), kExportFileError);
  }
  EXPECT_EQ(entries(folder.path()), std::vector<std::string>{"taken"});
  EXPECT_TRUE(std::filesystem::is_empty(folder / "taken"));
}

TEST(ExportFile, FailedWriteMarksTheWriterAndFinishRefuses) {
  TempFolder folder;
  const auto destination = folder / "big.csv";
  auto writer = begin_export_file(destination);
  ASSERT_TRUE(writer.has_value());
  {
    FileSizeCap cap(1024);
    auto written = write_export_file(*writer, std::string(kExportFileBufferBytes + 1, 'z'));
    ASSERT_FALSE(written.has_value());
  }
  EXPECT_TRUE(writer->failed());
  EXPECT_FALSE(write_export_file(*writer, "more").has_value());
  auto finished = finish_export_file(std::move(*writer), destination);
  ASSERT_FALSE(finished.has_value());
  EXPECT_EQ(finished.error(), kExportFileError);
  EXPECT_TRUE(entries(folder.path()).empty());
}

}  // namespace
}  // namespace korvell::storage
