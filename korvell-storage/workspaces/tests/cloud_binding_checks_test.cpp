#include <gtest/gtest.h>

#include "cloud_fixtures.hpp"
#include "platform/json/write.hpp"
#include "storage/database/migrations/schema_migrations.hpp"
#include "storage/workspaces/cloud/cloud_binding_checks.hpp"
#include "storage/workspaces/cloud/read_snapshot.hpp"
#include "tables_fixture.hpp"

namespace korvell::storage {
namespace {

using namespace testing;

// Records the scope in the database as a bound workspace carries it.
Result<void> become_served_like(WorkspaceStore& store, const NativeCloudScope& scope) {
  auto stmt =
      store.connection().prepare("INSERT INTO storage_metadata (key, value) VALUES ('native_cloud_scope_v1', ?1)");
  if (!stmt) return std::unexpected(stmt.error());
  std::string json = platform::json::write(native_scope_to_json(scope));
  if (!stmt->bind(1, std::string_view(json)) || !stmt->run()) return storage_failed();
  return store.connection().exec("UPDATE workspaces SET instance_id = '" + scope.instance_id + "'");
}

class BindingChecksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    make_private_folder(data());
    write_installation_record(data());
  }
  const std::filesystem::path& data() const { return dir.path(); }
  // A local workspace of acct_1 with its database; the scope names the
  // database's own workspace id.
  WorkspaceEntry local_workspace(NativeCloudScope& scope) {
    auto registry = read_workspace_registry(data());
    EXPECT_TRUE(registry.has_value()) << registry.error().message();
    auto entry = register_workspace(*registry, data(), "Local", std::string("acct_1"), std::nullopt);
    EXPECT_TRUE(entry.has_value()) << entry.error().message();
    auto key = load_or_create_workspace_key(keychain.callbacks(), entry->path, entry->id);
    EXPECT_TRUE(key.has_value()) << key.error().message();
    auto store = open_workspace_database(entry->path, *key);
    EXPECT_TRUE(store.has_value()) << store.error().message();
    scope = test_scope(store->workspace_id());
    return *entry;
  }
  Result<BindingReadiness> prepare(const std::string& id, const NativeCloudScope& scope) {
    auto registry = read_workspace_registry(data()).value();
    return prepare_cloud_binding(registry, data(), 5, keychain.key_reader(), keychain.callbacks().read, id, scope);
  }
  NativeKeyCallbacks key_table() {
    return NativeKeyCallbacks{5, keychain.key_reader(), [this](std::uint64_t, std::string_view slot) -> Result<void> {
                                keychain.slots.erase(std::string(slot));
                                return {};
                              }};
  }
  void outbox(const std::filesystem::path& path, const DatabaseKey& key, const std::string& commit,
              const std::string& state = "pending") {
    auto c = Connection::open(path, OpenOptions{.create = false}).value();
    ASSERT_TRUE(apply_database_key(c, key));
    ASSERT_TRUE(
        c.exec("INSERT INTO sync_outbox (id, workspace_id, idempotency_key, payload_json, local_commit_id, "
               "created_at_utc_ms, push_state) VALUES ('op_" +
               commit + "', 'w', 'k_" + commit + "', '{}', '" + commit + "', 1, '" + state + "')"));
  }

  TempFolder dir;
  MemoryKeychain keychain;
};

TEST_F(BindingChecksTest, LocalWorkspaceIsReadyOrAlreadyRecordsTheScope) {
  NativeCloudScope scope;
  auto entry = local_workspace(scope);
  {
    auto ready = prepare(entry.id, scope);
    ASSERT_TRUE(ready.has_value()) << ready.error().message();
    ASSERT_TRUE(std::holds_alternative<BindingReadiness::Ready>(ready->state));
    auto& store = std::get<BindingReadiness::Ready>(ready->state).store;
    ASSERT_TRUE(become_served_like(store, scope));
  }
  auto recorded = prepare(entry.id, scope);
  ASSERT_TRUE(recorded.has_value()) << recorded.error().message();
  EXPECT_TRUE(std::holds_alternative<BindingReadiness::DatabaseBound>(recorded->state));

  auto other = scope;
  other.route_epoch = 8;
  EXPECT_TRUE(prepare(entry.id, other).error().is<ModelError::AuthorizationRevoked>());
  EXPECT_EQ(prepare(entry.id, test_scope("cloud_other")).error().message(), "invalid cloud workspace");
}

TEST_F(BindingChecksTest, ABoundEntryAnswersWithoutDeviceOrDatabase) {
  NativeCloudScope scope;
  auto entry = local_workspace(scope);
  auto registry = read_workspace_registry(data()).value();
  ASSERT_TRUE(bind_entry_to_native_scope(registry, data(), entry.id, scope));
  std::filesystem::remove(data() / "installation-v1");
  std::filesystem::remove(entry.path);
  auto bound = prepare(entry.id, scope);
  ASSERT_TRUE(bound.has_value()) << bound.error().message();
  EXPECT_TRUE(std::holds_alternative<BindingReadiness::AlreadyBound>(bound->state));
}

TEST_F(BindingChecksTest, AnotherDeviceIsRefused) {
  NativeCloudScope scope;
  auto entry = local_workspace(scope);
  write_installation_record(data(), "fedcba9876543210fedcba9876543210");
  EXPECT_TRUE(prepare(entry.id, scope).error().is<ModelError::AuthorizationRevoked>());
  EXPECT_EQ(prepare("ws_none", scope).error().message(), "invalid workspace not registered");
}

TEST_F(BindingChecksTest, FirstLocalDatabaseIsSeenAtItsOwnFileInMemoryOnly) {
  make_private_folder(data() / "projects");
  DatabaseKey key = test_key(8);
  std::string workspace;
  {
    auto store = open_workspace_database(data() / "projects" / "local.sqlite3", key).value();
    workspace = store.workspace_id();
  }
  keychain.put(std::string(kLocalDataKeySlot), test_key(8));
  auto registry = read_workspace_registry(data()).value();
  const std::string before = read_file(data() / "workspaces.json");
  auto scope = test_scope(workspace);
  auto ready = prepare_cloud_binding(registry, data(), 5, keychain.key_reader(), keychain.callbacks().read,
                                     registry.workspaces[0].id, scope);
  ASSERT_TRUE(ready.has_value()) << ready.error().message();
  EXPECT_TRUE(std::holds_alternative<BindingReadiness::Ready>(ready->state));
  EXPECT_EQ(registry.workspaces[0].path, canonical_database_path(data(), registry.workspaces[0].id));
  EXPECT_EQ(read_file(data() / "workspaces.json"), before);
}

TEST_F(BindingChecksTest, RegistryStatePrefersAnExactBinding) {
  auto scope = test_scope();
  EXPECT_EQ(registry_binding_state(data(), scope).value(), RegistryBindingState::NotBound);
  auto registry = read_workspace_registry(data()).value();
  ASSERT_TRUE(add_native_cloud_entry(registry, data(), "Native", scope));
  ASSERT_TRUE(register_workspace(registry, data(), "Plain", std::string("acct_1"),
                                 CloudBinding{"cloud_ws_1", std::nullopt, std::nullopt}));
  // The entry bound without a scope comes first in the file.
  std::swap(registry.workspaces[1], registry.workspaces[2]);
  ASSERT_TRUE(save_workspace_registry(registry, data()));
  EXPECT_EQ(registry_binding_state(data(), scope).value(), RegistryBindingState::BoundHere);
  auto other_epoch = scope;
  other_epoch.route_epoch = 2;
  EXPECT_EQ(registry_binding_state(data(), other_epoch).value(), RegistryBindingState::BoundWithoutScope);
  EXPECT_EQ(registry_binding_state(data(), test_scope("cloud_ws_1", "acct_2")).value(), RegistryBindingState::NotBound);
}

TEST_F(BindingChecksTest, CopiesAreCleanUntilAnOperationWaits) {
  auto scope = test_scope();
  EXPECT_TRUE(
      cloud_copies_clean(data(), 5, keychain.key_reader(), scope).error().is<ModelError::AuthorizationRevoked>());
  auto entry = make_native_copy(data(), keychain, scope, test_key(4));
  EXPECT_TRUE(cloud_copies_clean(data(), 5, keychain.key_reader(), scope).value());
  outbox(entry.path, test_key(4), "c1", "acked");
  EXPECT_TRUE(cloud_copies_clean(data(), 5, keychain.key_reader(), scope).value());
  outbox(entry.path, test_key(4), "c2", "failed");
  EXPECT_FALSE(cloud_copies_clean(data(), 5, keychain.key_reader(), scope).value());
  ASSERT_FALSE(release_copies_for_move(data(), key_table(), scope).has_value());
  EXPECT_EQ(release_copies_for_move(data(), key_table(), scope).error().message(),
            "invalid the cloud copy on this device has unsent edits");
  EXPECT_TRUE(entry_exists(entry.path));
}

TEST_F(BindingChecksTest, CleanCopiesAreReleasedForTheMove) {
  auto scope = test_scope();
  auto entry = make_native_copy(data(), keychain, scope, test_key(4));
  EXPECT_EQ(release_copies_for_move(data(), key_table(), scope).value(), 1u);
  EXPECT_FALSE(entry_exists(entry.path));
  EXPECT_TRUE(keychain.slots.empty());
}

TEST_F(BindingChecksTest, MovedOriginsAreAcceptedOnlyWhenNothingElseChanged) {
  auto scope = test_scope();
  scope.sync_origin = "https://dev.example";
  auto entry = make_native_copy(data(), keychain, scope, test_key(4));
  auto epoch = scope;
  epoch.route_epoch = 9;
  epoch.sync_origin = "https://sync2.example";
  EXPECT_FALSE(accept_moved_origins(data(), 5, keychain.key_reader(), epoch, "https://dev.example").value());
  auto elsewhere = scope;
  elsewhere.sync_origin = "https://sync2.example";
  elsewhere.claim_origin = "https://claim2.example";
  // The claim origin moved away from an origin that is not the development one.
  EXPECT_FALSE(accept_moved_origins(data(), 5, keychain.key_reader(), elsewhere, "https://dev.example").value());
  elsewhere.claim_origin = scope.claim_origin;
  EXPECT_TRUE(accept_moved_origins(data(), 5, keychain.key_reader(), elsewhere, "https://dev.example").value());
  EXPECT_FALSE(accept_moved_origins(data(), 5, keychain.key_reader(), elsewhere, "https://dev.example").value());
  EXPECT_EQ(read_workspace_registry(data()).value().workspaces[1].cloud->native_scope, std::optional(elsewhere));
  DatabaseKey key = test_key(4);
  EXPECT_TRUE(open_adopted_workspace_store(entry.path, key, elsewhere).has_value());
}

TEST_F(BindingChecksTest, HeadIsSyncedWhenFromTheCloudOrJournalled) {
  auto store = fresh_held_store(data() / "projects" / "ws_h.sqlite3", test_key(3)).value();
  const std::string unsynced = "invalid cloud moved on and this device has unsynced local edits";
  EXPECT_EQ(check_local_head_synced(store).error().message(), unsynced);
  ASSERT_TRUE(
      store.connection().exec("INSERT INTO sync_pull_cursors (workspace_id, last_cloud_operation_id, "
                              "updated_at_utc_ms) VALUES ('" +
                              store.workspace_id() + "', 'cop_7', 1)"));
  EXPECT_EQ(check_local_head_synced(store).value(), "cop_7");
  make_table(store, "People");
  auto head = project_head_commit(store, store.workspace_id()).value().value();
  EXPECT_EQ(check_local_head_synced(store).error().message(), unsynced);
  outbox(store.path(), test_key(3), head);
  EXPECT_EQ(check_local_head_synced(store).value(), "cop_7");
}

TEST_F(BindingChecksTest, ClaimTimeIsASignedDecimal) {
  auto store = open_in_memory_workspace_store().value();
  EXPECT_EQ(read_claimed_at(store).value(), std::nullopt);
  struct Case {
    std::string text;
    std::optional<std::int64_t> value;  // none: StorageFailed
  };
  for (const auto& c : std::vector<Case>{{"-5", -5},
                                         {"+7", 7},
                                         {"1700000000000", 1700000000000},
                                         {"12a", std::nullopt},
                                         {"", std::nullopt},
                                         {"-", std::nullopt},
                                         {"+-5", std::nullopt},
                                         {"99999999999999999999", std::nullopt}}) {
    ASSERT_TRUE(
        store.connection().exec("INSERT OR REPLACE INTO storage_metadata (key, value) VALUES "
                                "('native_cloud_claimed_at_ms_v1', '" +
                                c.text + "')"));
    auto r = read_claimed_at(store);
    if (c.value) {
      ASSERT_TRUE(r.has_value()) << c.text;
      EXPECT_EQ(*r, c.value) << c.text;
    } else {
      ASSERT_FALSE(r.has_value()) << c.text;
      EXPECT_TRUE(r.error().is<ModelError::StorageFailed>()) << c.text;
    }
  }
}

TEST_F(BindingChecksTest, ReadSnapshotsSeeOneState) {
  auto store = fresh_held_store(data() / "projects" / "ws_s.sqlite3", test_key(3)).value();
  auto pair = open_read_snapshot_pair(store);
  ASSERT_TRUE(pair.has_value()) << pair.error().message();
  ASSERT_TRUE(store.connection().exec("INSERT INTO storage_metadata (key, value) VALUES ('later', '1')"));
  EXPECT_EQ(pair->first.connection.query_int64("SELECT COUNT(*) FROM storage_metadata WHERE key = 'later'").value(), 0);
  EXPECT_FALSE(pair->second.connection.exec("INSERT INTO storage_metadata (key, value) VALUES ('x', '1')"));
  EXPECT_EQ(pair->first.schema_version, latest_schema_version().value());
}

}  // namespace
}  // namespace korvell::storage
