#include "storage/database/files/file_checks.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "storage/database/files/guarded_files.hpp"
#include "store_fixtures.hpp"

namespace korvell::storage {
namespace {

using namespace testing;
namespace fs = std::filesystem;

bool has_probe_file(const fs::path& folder) {
  for (const auto& e : fs::directory_iterator(folder)) {
    if (e.path().filename().native().starts_with(kOwnerProbePrefix)) return true;
  }
  return false;
}

TEST(FolderProbe, NewFoldersArePrivateAndProjectsIsChecked) {
  TempFolder dir;
  auto nested = dir.path() / "a" / "b" / "ws.sqlite3";
  ASSERT_TRUE(probe_folder_owner(nested));
  EXPECT_EQ(permission_bits(nested.parent_path()), 0700u);
  EXPECT_FALSE(has_probe_file(nested.parent_path()));

  struct Case {
    unsigned mode;
    bool ok;
  };
  for (const Case& c : {Case{0775, false}, Case{0755, true}}) {
    auto projects = dir.path() / ("d" + std::to_string(c.mode)) / "projects";
    fs::create_directories(projects);
    fs::permissions(projects, static_cast<fs::perms>(c.mode));
    EXPECT_EQ(probe_folder_owner(projects / "ws.sqlite3").has_value(), c.ok) << std::oct << c.mode;
    EXPECT_EQ(permission_bits(projects), c.ok ? 0700u : c.mode);
  }

  auto other = dir.path() / "other";
  fs::create_directories(other);
  fs::permissions(other, static_cast<fs::perms>(0775));
  ASSERT_TRUE(probe_folder_owner(other / "ws.sqlite3"));
  EXPECT_EQ(permission_bits(other), 0775u);

  auto linked = dir.path() / "linked";
  fs::create_directories(linked);
  fs::create_directory_symlink(other, linked / "projects");
  EXPECT_FALSE(probe_folder_owner(linked / "projects" / "ws.sqlite3").has_value());
}

TEST(FileChecks, EntryExistsDoesNotFollowLinks) {
  TempFolder dir;
  fs::create_symlink(dir.path() / "missing", dir.path() / "dangling");
  EXPECT_TRUE(path_entry_exists(dir.path() / "dangling").value());
  EXPECT_FALSE(path_entry_exists(dir.path() / "missing").value());
}

TEST(FileChecks, DescriptorMustStillBeThePathsOnlyPrivateFile) {
  TempFolder dir;
  auto path = dir.path() / "ws.sqlite3";
  struct Case {
    const char* name;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"second hard link", [&] { fs::create_hard_link(path, dir.path() / "other"); }},
      {"readable by others", [&] { fs::permissions(path, static_cast<fs::perms>(0644)); }},
      {"path is now a link",
       [&] {
         fs::rename(path, dir.path() / "moved");
         fs::create_symlink(dir.path() / "moved", path);
       }},
      {"replaced by a copy",
       [&] {
         fs::copy_file(path, dir.path() / "copy");
         fs::rename(dir.path() / "copy", path);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* leftover : {"other", "moved", "copy"}) fs::remove(dir.path() / leftover);
    fs::remove(path);
    write_file(path, "db");
    fs::permissions(path, static_cast<fs::perms>(0600));
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    ASSERT_TRUE(verify_descriptor_matches_path(path, fd.get()));
    c.change();
    EXPECT_FALSE(verify_descriptor_matches_path(path, fd.get()).has_value());
  }
}

TEST(FileChecks, CompanionRemovalToleratesMissingFiles) {
  TempFolder dir;
  auto db = dir.path() / "ws.sqlite3";
  EXPECT_TRUE(remove_wal_companions(db));
  write_file(path_with_suffix(db, "-shm"), "x");
  EXPECT_TRUE(remove_wal_companions(db));
  EXPECT_FALSE(entry_exists(path_with_suffix(db, "-shm")));
}

class GuardedFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::permissions(dir.path(), fs::perms::owner_all); }
  fs::path make_private(const std::string& name, const std::string& bytes = "content") {
    auto p = dir.path() / name;
    write_file(p, bytes);
    fs::permissions(p, static_cast<fs::perms>(0600));
    return p;
  }
  TempFolder dir;
};

TEST_F(GuardedFilesTest, FolderAndFileMustBePrivate) {
  fs::permissions(dir.path(), static_cast<fs::perms>(0755));
  EXPECT_FALSE(probe_private_folder(dir.path() / "ws.sqlite3").has_value());
  EXPECT_FALSE(has_probe_file(dir.path()));
  fs::permissions(dir.path(), fs::perms::owner_all);

  auto open = make_private("open.sqlite3");
  fs::permissions(open, static_cast<fs::perms>(0644));
  auto refused = open_guarded_file(open);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind(), ModelError::Kind::StorageRecoveryRequired);

  auto target = make_private("target.sqlite3");
  fs::create_symlink(target, dir.path() / "link.sqlite3");
  auto linked = open_guarded_file(dir.path() / "link.sqlite3");
  ASSERT_FALSE(linked.has_value());
  EXPECT_EQ(linked.error().kind(), ModelError::Kind::StorageRecoveryRequired);
}

TEST_F(GuardedFilesTest, DestroyEmptiesTheFileUnderEveryName) {
  auto p = make_private("ws.sqlite3", "secret data");
  fs::create_hard_link(p, dir.path() / "other-name");
  auto file = open_guarded_file(p);
  ASSERT_TRUE(file.has_value());
  ASSERT_TRUE(destroy_guarded_file(std::move(*file)));
  EXPECT_FALSE(entry_exists(p));
  EXPECT_EQ(read_file(dir.path() / "other-name"), "");
}

TEST_F(GuardedFilesTest, ArmedGuardDestroysTheWholeFamily) {
  auto p = dir.path() / "ws.sqlite3";
  auto moved = dir.path() / "moved.sqlite3";
  {
    auto guard = create_guarded_new_file(p);
    ASSERT_TRUE(guard.has_value());
    ASSERT_EQ(::write(guard->fd(), "data", 4), 4);
    fs::rename(p, moved);
    write_file(path_with_suffix(p, "-wal"), "wal");
  }
  EXPECT_EQ(read_file(moved), "");
  EXPECT_FALSE(entry_exists(path_with_suffix(p, "-wal")));

  auto kept = dir.path() / "kept.sqlite3";
  {
    auto guard = create_guarded_new_file(kept);
    ASSERT_TRUE(guard.has_value());
    guard->disarm();
  }
  EXPECT_TRUE(entry_exists(kept));
  EXPECT_FALSE(create_guarded_new_file(kept).has_value());
}

TEST_F(GuardedFilesTest, FamilyAndRecoveryNames) {
  auto p = dir.path() / "ws_1.sqlite3";
  EXPECT_FALSE(any_family_file_exists(p).value());
  write_file(path_with_suffix(replace_last_extension(p, kPlaintextBackupExtension), "-shm"), "x");
  EXPECT_TRUE(any_family_file_exists(p).value());
  EXPECT_EQ(recovery_copy_path(p, 'b').value(), dir.path() / "ws_1.recovery-b.sqlite3");
  EXPECT_EQ(recovery_copy_path(dir.path() / ".sqlite3", 'a').value(), dir.path() / ".sqlite3.recovery-a.sqlite3");
}

}  // namespace
}  // namespace korvell::storage
