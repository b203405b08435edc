#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "files_temp_folder.hpp"
#include "platform/files/atomic_write.hpp"
#include "platform/files/file_lock.hpp"
#include "platform/files/owner_only.hpp"
#include "platform/files/read_file.hpp"

namespace korvell::platform::files {
namespace {

using Kind = FileError::Kind;
namespace fs = std::filesystem;

mode_t mode_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

std::size_t entries_in(const fs::path& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

class FilesTest : public ::testing::Test {
 protected:
  test_support::TempFolder dir;
};

TEST_F(FilesTest, AtomicWriteReplacesContentsAndLeavesNoTemporaries) {
  const fs::path file = dir / "prefs.json";
  ASSERT_TRUE(write_file_atomically(file, as_bytes("first"), 0600).has_value());
  EXPECT_EQ(read_text_file(file, 100).value(), "first");
  EXPECT_EQ(mode_of(file), 0600u);
  ASSERT_TRUE(write_file_atomically(file, as_bytes("second, longer"), 0600).has_value());
  EXPECT_EQ(read_text_file(file, 100).value(), "second, longer");
  ASSERT_TRUE(write_file_atomically(file, {}, 0600).has_value());
  EXPECT_EQ(read_text_file(file, 100).value(), "");
  EXPECT_EQ(entries_in(dir.path()), 1u);
}

TEST_F(FilesTest, FailedAtomicWriteKeepsTheOldFileAndCleansUp) {
  auto missing = write_file_atomically(dir / "no-such-folder" / "x.json", as_bytes("x"));
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().kind, Kind::not_found);

  // A folder in the way makes the rename fail after the temporary was written.
  fs::create_directory(dir / "taken");
  fs::create_directory(dir / "taken" / "inside");
  auto blocked = write_file_atomically(dir / "taken", as_bytes("x"));
  ASSERT_FALSE(blocked.has_value());
  EXPECT_NE(blocked.error().message.find("taken"), std::string::npos);
  EXPECT_EQ(entries_in(dir.path()), 1u);
}

TEST_F(FilesTest, ConcurrentAtomicWritersLeaveOneWholeVersion) {
  const fs::path file = dir / "shared.bin";
  std::vector<std::thread> writers;
  for (int t = 0; t < 8; ++t) {
    writers.emplace_back([&, t] {
      const std::string body(10000, static_cast<char>('a' + t));
      for (int i = 0; i < 20; ++i) ASSERT_TRUE(write_file_atomically(file, as_bytes(body)).has_value());
    });
  }
  for (auto& w : writers) w.join();
  std::string text = read_text_file(file, 100000).value();
  ASSERT_EQ(text.size(), 10000u);
  EXPECT_EQ(text, std::string(10000, text[0]));
  EXPECT_EQ(entries_in(dir.path()), 1u);
}

TEST_F(FilesTest, TryLockSeesAnotherHolderAndRaiiReleases) {
  const fs::path lock_path = dir / ".instance.lock";
  {
    auto held = FileLock::try_acquire(lock_path);
    ASSERT_TRUE(held.has_value());
    EXPECT_EQ(mode_of(lock_path), 0600u);
    auto second = FileLock::try_acquire(lock_path);
    ASSERT_FALSE(second.has_value());
    EXPECT_EQ(second.error().kind, Kind::lock_held);

    // Another process sees the lock too.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      auto r = FileLock::try_acquire(lock_path);
      ::_exit(!r.has_value() && r.error().kind == Kind::lock_held ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // Moving the lock keeps it held.
    FileLock moved = std::move(*held);
    EXPECT_EQ(FileLock::try_acquire(lock_path).error().kind, Kind::lock_held);
  }
  EXPECT_TRUE(FileLock::try_acquire(lock_path).has_value());
  EXPECT_TRUE(fs::exists(lock_path));
}

TEST_F(FilesTest, TryLockReportsOtherFailuresAsSuch) {
  auto r = FileLock::try_acquire(dir / "missing" / "x.lock");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind, Kind::not_found);
  fs::create_directory(dir / "folder.lock");
  auto folder = FileLock::try_acquire(dir / "folder.lock");
  ASSERT_FALSE(folder.has_value());
  EXPECT_EQ(folder.error().kind, Kind::io);
}

TEST_F(FilesTest, BlockingLockWaitsForTheHolder) {
  const fs::path lock_path = dir / "store.lock";
  auto held = FileLock::acquire(lock_path);
  ASSERT_TRUE(held.has_value());
  std::atomic<bool> released{false};
  std::atomic<bool> acquired_before_release{false};
  std::thread waiter([&] {
    auto mine = FileLock::acquire(lock_path);
    ASSERT_TRUE(mine.has_value());
    if (!released) acquired_before_release = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  released = true;
  { auto drop = std::move(*held); }
  waiter.join();
  EXPECT_FALSE(acquired_before_release);
}

TEST_F(FilesTest, OwnerOnlyFolderIsCreatedOrNarrowed) {
  const fs::path fresh = dir / "a" / "b" / "data";
  ASSERT_TRUE(ensure_owner_only_folder(fresh).has_value());
  EXPECT_EQ(mode_of(fresh), 0700u);

  const fs::path open_folder = dir / "open";
  fs::create_directory(open_folder);
  ::chmod(open_folder.c_str(), 0755);
  ASSERT_TRUE(ensure_owner_only_folder(open_folder).has_value());
  EXPECT_EQ(mode_of(open_folder), 0700u);

  std::ofstream(dir / "plain-file") << "x";
  EXPECT_FALSE(ensure_owner_only_folder(dir / "plain-file").has_value());
  fs::create_directory_symlink(open_folder, dir / "link");
  EXPECT_FALSE(ensure_owner_only_folder(dir / "link").has_value());
}

TEST_F(FilesTest, OwnerOnlyFileIsCreatedOrNarrowed) {
  const fs::path fresh = dir / "secrets.txt";
  ASSERT_TRUE(ensure_owner_only_file(fresh).has_value());
  EXPECT_EQ(mode_of(fresh), 0600u);
  EXPECT_EQ(fs::file_size(fresh), 0u);

  const fs::path existing = dir / "existing.txt";
  std::ofstream(existing) << "keep me";
  ::chmod(existing.c_str(), 0644);
  ASSERT_TRUE(ensure_owner_only_file(existing).has_value());
  EXPECT_EQ(mode_of(existing), 0600u);
  EXPECT_EQ(read_text_file(existing, 100).value(), "keep me");

  EXPECT_FALSE(ensure_owner_only_file(dir.path()).has_value());
  fs::create_symlink(existing, dir / "link.txt");
  EXPECT_FALSE(ensure_owner_only_file(dir / "link.txt").has_value());
}

TEST_F(FilesTest, ReadFileHonoursTheLimit) {
  const fs::path file = dir / "ten.bin";
  std::ofstream(file) << "0123456789";
  struct Case {
    std::size_t limit;
    bool ok;
  };
  const Case cases[] = {{10, true}, {11, true}, {9, false}, {0, false}};
  for (const auto& c : cases) {
    auto r = read_file(file, c.limit);
    EXPECT_EQ(r.has_value(), c.ok) << c.limit;
    if (r) {
      EXPECT_EQ(as_text(*r), "0123456789");
    } else {
      EXPECT_EQ(r.error().kind, Kind::too_large);
    }
  }
  std::ofstream(dir / "empty");
  EXPECT_EQ(read_file(dir / "empty", 0).value().size(), 0u);
  EXPECT_EQ(read_file(dir / "missing", 10).error().kind, Kind::not_found);
  EXPECT_EQ(read_file(dir.path(), 10).error().kind, Kind::io);
}

}  // namespace
}  // namespace korvell::platform::files
