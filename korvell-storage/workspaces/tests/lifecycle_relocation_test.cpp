#include <gtest/gtest.h>

#include "cloud_fixtures.hpp"
#include "storage/workspaces/lifecycle/workspace_relocation.hpp"

namespace korvell::storage {
namespace {

using namespace testing;

class RelocationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    make_private_folder(projects());
    DatabaseKey key = test_key(9);
    {
      auto store = open_workspace_database(source(), key);
      ASSERT_TRUE(store.has_value()) << store.error().message();
      ASSERT_TRUE(
          store->connection().exec("INSERT INTO storage_metadata (key, value) VALUES ('relocation_marker', 'kept')"));
      database_workspace = store->workspace_id();
    }
    keychain.put(std::string(kLocalDataKeySlot), test_key(9));
    auto registry = read_workspace_registry(data()).value();
    ASSERT_EQ(registry.workspaces.size(), 1u);
    entry = registry.workspaces[0];
    ASSERT_EQ(entry.path, source());
  }

  const std::filesystem::path& data() const { return dir.path(); }
  std::filesystem::path projects() const { return data() / "projects"; }
  std::filesystem::path source() const { return projects() / "local.sqlite3"; }
  std::filesystem::path target() const { return projects() / (entry.id + ".sqlite3"); }
  std::string workspace_slot() const { return "workspace-data-key-v1." + entry.id; }

  Result<WorkspaceEntry> relocate(const RelocationInterrupt& interrupt = {}) {
    return relocate_workspace_database(data(), keychain.callbacks(), entry.id, interrupt);
  }

  // The registry names a database that opens with the key of its slot and
  // still holds what the workspace held.
  void expect_registered_database_intact(const std::string& when) {
    auto current = read_workspace_registry(data()).value().workspaces[0];
    auto slot = keychain.slots.find(workspace_key_slot(current));
    ASSERT_NE(slot, keychain.slots.end()) << when;
    auto key = decode_hex32(slot->second).value();
    EXPECT_EQ(
        read_text_with_key(current.path, key, "SELECT value FROM storage_metadata WHERE key = 'relocation_marker'"),
        "kept")
        << when;
  }

  void expect_relocated(const std::string& when) {
    auto current = read_workspace_registry(data()).value().workspaces[0];
    EXPECT_EQ(current.path, target()) << when;
    EXPECT_FALSE(entry_exists(source())) << when;
    EXPECT_TRUE(entry_exists(projects() / "local.sqlite3.migrated")) << when;
    EXPECT_FALSE(entry_exists(path_with_suffix(target(), ".relocating"))) << when;
    EXPECT_EQ(keychain.slots[workspace_slot()], hex_encode_32(test_key(9))) << when;
    EXPECT_EQ(keychain.slots[std::string(kLocalDataKeySlot)], hex_encode_32(test_key(9))) << when;
    expect_registered_database_intact(when);
  }

  TempFolder dir;
  MemoryKeychain keychain;
  WorkspaceEntry entry;
  std::string database_workspace;
};

TEST_F(RelocationTest, MovesTheDatabaseKeyAndEntryAndRetiresTheSource) {
  auto moved = relocate();
  ASSERT_TRUE(moved.has_value()) << moved.error().message();
  EXPECT_EQ(moved->path, target());
  expect_relocated("first run");
  // Running again changes nothing.
  auto again = relocate();
  ASSERT_TRUE(again.has_value()) << again.error().message();
  EXPECT_EQ(*again, *moved);
  EXPECT_FALSE(entry_exists(projects() / "local.sqlite3.migrated.1"));
}

TEST_F(RelocationTest, InterruptionAfterAnyStepLeavesAWorkingEntryAndTheNextRunFinishes) {
  for (auto step :
       {RelocationStep::KeySlotWritten, RelocationStep::StaleFilesRemoved, RelocationStep::Copied,
        RelocationStep::Renamed, RelocationStep::Verified, RelocationStep::RegistrySaved, RelocationStep::Retired}) {
    std::filesystem::remove_all(data());
    std::filesystem::create_directories(data());
    keychain.slots.clear();
    SetUp();
    const std::string when = "step " + std::to_string(static_cast<int>(step));
    auto cut = relocate([step](RelocationStep at) { return at == step; });
    ASSERT_FALSE(cut.has_value()) << when;
    expect_registered_database_intact(when);
    auto finished = relocate();
    ASSERT_TRUE(finished.has_value()) << when << ": " << finished.error().message();
    expect_relocated(when);
  }
}

TEST_F(RelocationTest, ADifferentKeyInTheWorkspaceSlotStopsBeforeAnyFile) {
  keychain.put(workspace_slot(), test_key(10));
  auto r = relocate();
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().is<ModelError::StorageFailed>());
  EXPECT_FALSE(entry_exists(target()));
  EXPECT_EQ(read_workspace_registry(data()).value().workspaces[0].path, source());

  keychain.slots.erase(std::string(kLocalDataKeySlot));
  EXPECT_TRUE(relocate().error().is<ModelError::StorageFailed>());
  keychain.slots[std::string(kLocalDataKeySlot)] = "not a key";
  EXPECT_EQ(relocate().error().message(), "invalid stored workspace data key");
  EXPECT_EQ(relocate_workspace_database(data(), keychain.callbacks(), "ws_none").error().message(),
            "invalid workspace not registered");
}

TEST_F(RelocationTest, SlotThatReadsBackDifferentlyIsRefused) {
  auto callbacks = keychain.callbacks();
  callbacks.write = [this](std::uint64_t, std::string_view slot, std::string_view) -> Result<void> {
    keychain.slots[std::string(slot)] = hex_encode_32(test_key(11));
    return {};
  };
  auto r = relocate_workspace_database(data(), callbacks, entry.id);
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().is<ModelError::StorageFailed>());
  EXPECT_FALSE(entry_exists(target()));
}

TEST_F(RelocationTest, ACommitDuringTheMoveKeepsTheRegistryOnTheSource) {
  auto late_commit = [this](RelocationStep at) {
    if (at != RelocationStep::Verified) return false;
    auto c = Connection::open(source(), OpenOptions{.create = false}).value();
    EXPECT_TRUE(apply_database_key(c, test_key(9)));
    EXPECT_TRUE(
        c.exec("PRAGMA foreign_keys = OFF; INSERT INTO project_commit_heads "
               "(workspace_id, head_commit_id, updated_at_utc_ms) VALUES ('" +
               database_workspace + "', 'c_late', 1)"));
    return false;
  };
  auto r = relocate(late_commit);
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().is<ModelError::StorageFailed>());
  EXPECT_EQ(read_workspace_registry(data()).value().workspaces[0].path, source());
  EXPECT_TRUE(entry_exists(source()));
}

TEST_F(RelocationTest, EntryAlreadyAtItsFileRetiresOnlyAnUnclaimedSource) {
  auto registry = read_workspace_registry(data()).value();
  auto pointed = entry_with_project_path(registry, data(), entry.id).value().first;
  ASSERT_TRUE(save_workspace_registry(pointed, data()));
  write_file(target(), "x");
  write_file(projects() / "local.sqlite3.migrated", "older");
  auto r = relocate();
  ASSERT_TRUE(r.has_value()) << r.error().message();
  EXPECT_EQ(r->path, target());
  EXPECT_FALSE(entry_exists(source()));
  EXPECT_EQ(read_file(projects() / "local.sqlite3.migrated"), "older");
  EXPECT_TRUE(entry_exists(projects() / "local.sqlite3.migrated.1"));
  EXPECT_FALSE(keychain.slots.contains(workspace_slot()));

  // Nothing left to retire: the entry comes back unchanged and nothing moves.
  EXPECT_EQ(relocate().value(), *r);
  EXPECT_FALSE(entry_exists(projects() / "local.sqlite3.migrated.2"));
}

TEST_F(RelocationTest, ASourceStillNamedByAnotherEntryIsNotRetired) {
  // This entry already moved; another one still uses the first local database.
  auto registry = read_workspace_registry(data()).value();
  auto other = register_workspace(registry, data(), "Other", std::nullopt, std::nullopt).value();
  registry.workspaces[1].path = source();
  registry.workspaces[0].path = target();
  ASSERT_TRUE(save_workspace_registry(registry, data()));
  write_file(target(), "x");
  auto r = relocate();
  ASSERT_TRUE(r.has_value()) << r.error().message();
  EXPECT_EQ(r->path, target());
  EXPECT_TRUE(entry_exists(source()));
  EXPECT_FALSE(entry_exists(projects() / "local.sqlite3.migrated"));
  (void)other;
}

TEST_F(RelocationTest, RetiringTakesTheFirstFreeNumber) {
  write_file(projects() / "local.sqlite3.migrated", "a");
  write_file(projects() / "local.sqlite3.migrated.1", "b");
  ASSERT_TRUE(retire_local_database(source()));
  EXPECT_TRUE(entry_exists(projects() / "local.sqlite3.migrated.2"));
  EXPECT_FALSE(entry_exists(source()));
}

TEST_F(RelocationTest, PermissionsAreTightenedOnlyWhereOpen) {
  ::chmod(data().c_str(), 0755);
  ::chmod(source().c_str(), 0644);
  ASSERT_TRUE(restrict_database_permissions(source()));
  EXPECT_EQ(permission_bits(data()), 0700u);
  EXPECT_EQ(permission_bits(projects()), 0700u);
  EXPECT_EQ(permission_bits(source()), 0600u);
  ::chmod(source().c_str(), 0400);
  ASSERT_TRUE(restrict_database_permissions(source()));
  EXPECT_EQ(permission_bits(source()), 0400u);
  auto link = projects() / "link.sqlite3";
  ASSERT_EQ(::symlink(source().c_str(), link.c_str()), 0);
  EXPECT_FALSE(restrict_database_permissions(link).has_value());
}

TEST_F(RelocationTest, MigratedCopiesAreThoseOfTheSameWorkspace) {
  ASSERT_TRUE(relocate());
  DatabaseKey key = test_key(9);
  auto store = open_workspace_database(target(), key).value();
  auto copy = projects() / "local.sqlite3.migrated";
  ASSERT_EQ(::rename(copy.c_str(), (projects() / "local.sqlite3.migrated.1").c_str()), 0);
  write_file(projects() / "local.sqlite3.migrated.1-wal", "");
  write_file(projects() / "local.sqlite3.migrated.1.opens", "1");
  { auto stranger = fresh_held_store(projects() / "local.sqlite3.migrated.2", test_key(9)).value(); }
  { auto other_key = fresh_held_store(projects() / "local.sqlite3.migrated.3", test_key(12)).value(); }
  write_file(projects() / "local.sqlite3", "short");
  auto found = list_migrated_copies(store, projects());
  EXPECT_EQ(found, std::vector<std::filesystem::path>{projects() / "local.sqlite3.migrated.1"});
}

}  // namespace
}  // namespace korvell::storage
