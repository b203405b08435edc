#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "desktop_runtime/identity/data_folder.hpp"
#include "desktop_runtime/identity/identity_records.hpp"
#include "temp_folder.hpp"

namespace korvell::desktop_runtime {
namespace {

using platform::system::Environment;
using testing::TempFolder;

TEST(DataFolder, FollowsTheFreedesktopLayout) {
  struct Case {
    std::map<std::string, std::string, std::less<>> vars;
    std::optional<std::string> account_home;
    std::optional<std::string> data, logs;
  };
  const Case cases[] = {
      {{{"HOME", "/home/a"}}, std::nullopt, "/home/a/.local/share/korvell", "/home/a/.local/state/korvell/logs"},
      {{{"HOME", ""}}, "/home/b", "/home/b/.local/share/korvell", "/home/b/.local/state/korvell/logs"},
      {{{"HOME", "/h"}, {"XDG_DATA_HOME", "/d"}, {"XDG_STATE_HOME", "/s"}},
       std::nullopt,
       "/d/korvell",
       "/s/korvell/logs"},
      {{{"HOME", "/h"}, {"XDG_DATA_HOME", "relative"}},
       std::nullopt,
       "/h/.local/share/korvell",
       "/h/.local/state/korvell/logs"},
      {{}, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    auto env = Environment::fixed(c.vars, c.account_home);
    auto data = app_data_dir(env);
    EXPECT_EQ(data ? std::optional(data->string()) : std::nullopt, c.data);
    auto logs = log_folder(env);
    EXPECT_EQ(logs ? std::optional(logs->string()) : std::nullopt, c.logs);
    auto updates = staged_updates_dir(env);
    if (!c.data) {
      EXPECT_EQ(updates.error(), "no app data dir");
    }
  }
}

TEST(InstanceLock, OneHolderAtATimeAndCreatesTheFolder) {
  TempFolder temp;
  auto folder = temp.path() / "a" / "b";
  auto first = instance_lock(folder);
  ASSERT_TRUE(first);
  EXPECT_TRUE(std::holds_alternative<platform::files::FileLock>(*first));
  auto second = instance_lock(folder);
  ASSERT_TRUE(second);
  EXPECT_TRUE(std::holds_alternative<HeldElsewhere>(*second));
  first->emplace<HeldElsewhere>();  // release
  auto third = instance_lock(folder);
  ASSERT_TRUE(third);
  EXPECT_TRUE(std::holds_alternative<platform::files::FileLock>(*third));
}

TEST(InstanceLock, RefusesALinkAndKeepsTheFileContent) {
  TempFolder temp;
  std::ofstream(temp.path() / "target") << "keep";
  std::filesystem::create_symlink(temp.path() / "target", temp.path() / ".instance.lock");
  EXPECT_FALSE(instance_lock(temp.path()));
  std::ifstream in(temp.path() / "target");
  std::string content;
  in >> content;
  EXPECT_EQ(content, "keep");
}

TEST(IdentityRecord, IsCreatedOnceAndReadBack) {
  TempFolder temp;
  auto first = read_identity_record(temp.path());
  ASSERT_TRUE(first);
  EXPECT_EQ(first->size(), 32u);
  EXPECT_EQ(*read_identity_record(temp.path()), *first);
  struct stat info {};
  ASSERT_EQ(::stat((temp.path() / "installation-v1").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(info.st_size, 33);
  // No leftovers of the write beside the record.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.path()), {}), 1);
}

TEST(IdentityRecord, RefusesDamagedRecordsAndUnsafeFolders) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> damage;
  };
  const Case cases[] = {
      {"upper-case digits",
       [](auto& f) { std::ofstream(f / "installation-v1") << "0123456789ABCDEF0123456789abcdef\n"; }},
      {"no line feed", [](auto& f) { std::ofstream(f / "installation-v1") << "0123456789abcdef0123456789abcdef"; }},
      {"second line", [](auto& f) { std::ofstream(f / "installation-v1") << "0123456789abcdef0123456789abcdef\nx"; }},
      {"hard link",
       [](auto& f) {
         std::ofstream(f / "installation-v1") << "0123456789abcdef0123456789abcdef\n";
         std::filesystem::create_hard_link(f / "installation-v1", f / "other");
       }},
      {"symbolic link",
       [](auto& f) {
         std::ofstream(f / "real") << "0123456789abcdef0123456789abcdef\n";
         std::filesystem::create_symlink(f / "real", f / "installation-v1");
       }},
      {"group-readable folder", [](auto& f) { ::chmod(f.c_str(), 0750); }},
  };
  for (const auto& c : cases) {
    TempFolder temp;
    c.damage(temp.path());
    for (auto& entry : std::filesystem::directory_iterator(temp.path())) ::chmod(entry.path().c_str(), 0600);
    EXPECT_FALSE(read_identity_record(temp.path())) << c.name;
  }
}

TEST(IdentityRecord, AFailedRandomSourceCreatesNothing) {
  TempFolder temp;
  EXPECT_FALSE(read_identity_record(temp.path(), [](std::span<std::uint8_t>) { return false; }));
  EXPECT_FALSE(std::filesystem::exists(temp.path() / "installation-v1"));
  EXPECT_TRUE(read_identity_record(temp.path()));
}

TEST(IdentityRecords, LockFilesAndRandomTexts) {
  TempFolder temp;
  EXPECT_FALSE(lock_device_owner(temp.path(), std::string(63, 'a')));
  EXPECT_FALSE(lock_device_owner(temp.path(), std::string(64, 'A')));
  auto held = lock_device_owner(temp.path(), std::string(64, 'a'));
  ASSERT_TRUE(held);
  EXPECT_FALSE(lock_device_owner(temp.path(), std::string(64, 'a')));
  release_locked_file(std::move(*held));
  EXPECT_TRUE(lock_device_owner(temp.path(), std::string(64, 'a')));
  EXPECT_FALSE(sync_parent_folder("/"));
  EXPECT_EQ(random_hex_32()->size(), 32u);
  auto key = api_key_text();
  ASSERT_TRUE(key);
  EXPECT_EQ(key->size(), kLiveApiKeyPrefix.size() + 48);
}

}  // namespace
}  // namespace korvell::desktop_runtime
