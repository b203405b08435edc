#include <gtest/gtest.h>

#include <atomic>
#include <map>

#include "storage/database/usage_events.hpp"
#include "storage/database/workspace_opener.hpp"
#include "storage/history/sync/sync_state.hpp"
#include "storage/workspaces/error_kind_label.hpp"
#include "storage/workspaces/open_workspace.hpp"
#include "storage/workspaces/workspace_list.hpp"
#include "store_fixtures.hpp"

namespace korvell::storage {
namespace {

using namespace testing;

// Slots kept in memory, as the window's keychain callbacks would keep them.
struct MemoryKeychain {
  std::map<std::string, std::string, std::less<>> slots;
  KeyCallbacks callbacks() {
    KeyCallbacks c;
    c.context = 1;
    c.read = [this](std::uint64_t, std::string_view slot) -> Result<std::optional<std::string>> {
      auto it = slots.find(slot);
      if (it == slots.end()) return std::optional<std::string>();
      return std::optional<std::string>(it->second);
    };
    c.write = [this](std::uint64_t, std::string_view slot, std::string_view text) -> Result<void> {
      slots[std::string(slot)] = std::string(text);
      return {};
    };
    return c;
  }
};

class DesktopWorkspaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_usage_reporter(
        UsageReporter{[this](const UsageEvent& e) { events.push_back(e.name + ":" + e.properties.at(0).second); },
                      [this](std::string_view label) { reports.emplace_back(label); }});
  }
  void TearDown() override { install_usage_reporter({}); }

  const std::filesystem::path& data() const { return dir.path(); }

  WorkspaceRegistry registry() {
    auto r = read_workspace_registry(data());
    EXPECT_TRUE(r.has_value());
    return std::move(*r);
  }

  TempFolder dir;
  MemoryKeychain keychain;
  std::vector<std::string> events;
  std::vector<std::string> reports;
};

TEST_F(DesktopWorkspaceTest, OrderPutsActiveThenRecentThenById) {
  auto make = [](std::string id, bool active, std::optional<std::int64_t> opened) {
    WorkspaceEntry e;
    e.id = std::move(id);
    e.is_active = active;
    e.last_opened_at_utc_ms = opened;
    return e;
  };
  std::vector<WorkspaceEntry> entries = {make("ws_d", false, std::nullopt), make("ws_c", false, 5),
                                         make("ws_b", false, 5), make("ws_a", true, 1), make("ws_e", false, 9)};
  std::sort(entries.begin(), entries.end(), workspace_order);
  std::vector<std::string> ids;
  for (const auto& e : entries) ids.push_back(e.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"ws_a", "ws_e", "ws_b", "ws_c", "ws_d"}));
}

TEST_F(DesktopWorkspaceTest, AccountListsHideOtherOwnersAndDeletedCloudCopies) {
  auto reg = registry();
  auto owned = register_workspace(reg, data(), "Owned", std::string("acct_1"), std::nullopt).value();
  auto copy = register_workspace(reg, data(), "Copy", std::nullopt, CloudBinding{"cloud_1", std::nullopt, std::nullopt})
                  .value();
  auto gone = register_workspace(reg, data(), "Gone", std::nullopt, CloudBinding{"cloud_2", std::nullopt, std::nullopt})
                  .value();
  std::filesystem::create_directories(data() / "projects");
  write_file(copy.path, "db");

  auto names = [&](const std::optional<std::string>& subject) {
    std::vector<std::string> out;
    auto entries = list_account_workspaces(data(), subject).value();
    for (const auto& e : entries) out.push_back(e.name);
    std::sort(out.begin() + 1, out.end());  // the active entry first, the rest by random id
    return out;
  };
  EXPECT_EQ(names(std::nullopt), (std::vector<std::string>{"My Workspace", "Copy"}));
  EXPECT_EQ(names("acct_1"), (std::vector<std::string>{"My Workspace", "Copy", "Owned"}));
  EXPECT_EQ(cloud_copy_ids(data(), std::nullopt, {}).value(), std::vector<std::string>{copy.id});
  std::vector<std::string> skip = {"cloud_1"};
  EXPECT_TRUE(cloud_copy_ids(data(), std::nullopt, skip).value().empty());
  EXPECT_EQ(find_cloud_copy(data(), "cloud_1").value(), std::optional<std::string>(copy.id));
  EXPECT_FALSE(find_cloud_copy(data(), "cloud_2").value().has_value());
  (void)owned;
  (void)gone;
}

TEST_F(DesktopWorkspaceTest, MissingRegistryIsAnErrorOrNothing) {
  EXPECT_FALSE(list_registered_workspaces(data()).has_value());
  EXPECT_FALSE(create_local_workspace(data(), "New", std::nullopt).has_value());
  EXPECT_FALSE(find_cloud_copy(data(), "cloud_1").value().has_value());
  EXPECT_TRUE(cloud_copy_ids(data(), std::nullopt, {}).value().empty());
  EXPECT_FALSE(entry_exists(data() / "workspaces.json"));
}

TEST_F(DesktopWorkspaceTest, CreatingChecksTheSubjectAndRecordsAnEvent) {
  registry();
  std::string before = read_file(data() / "workspaces.json");
  for (std::string bad : {std::string(257, 'a'), std::string("has space")}) {
    auto r = create_local_workspace(data(), "New", bad);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), "invalid invalid workspace account subject");
  }
  EXPECT_EQ(read_file(data() / "workspaces.json"), before);
  EXPECT_TRUE(events.empty());
  auto created = create_local_workspace(data(), "New", std::string("acct_1"));
  ASSERT_TRUE(created.has_value());
  EXPECT_EQ(events, std::vector<std::string>{"workspace_created:local"});
}

TEST_F(DesktopWorkspaceTest, EmptyWorkspaceSummarisesToZero) {
  auto entry = registry().workspaces[0];
  auto summary = summarize_workspace(keychain.callbacks(), entry);
  ASSERT_TRUE(summary.has_value()) << summary.error().message();
  EXPECT_EQ(summary->table_count, 0u);
  EXPECT_EQ(summary->record_count, 0u);
  EXPECT_EQ(summary->name, "My Workspace");
}

TEST_F(DesktopWorkspaceTest, OpeningMarksTheEntryActiveAndGivesTwoStores) {
  auto reg = registry();
  auto second = register_workspace(reg, data(), "Second", std::nullopt, std::nullopt).value();
  reg.workspaces[0].last_opened_at_utc_ms = 42;
  ASSERT_TRUE(save_workspace_registry(reg, data()));

  auto opened = open_registered_workspace(data(), keychain.callbacks(), second.id);
  ASSERT_TRUE(opened.has_value()) << opened.error().message();
  EXPECT_TRUE(opened->entry.is_active);
  EXPECT_EQ(opened->snapshot_retention, std::optional(kLocalRetentionPolicy));
  EXPECT_EQ(opened->primary.workspace_id(), opened->secondary.workspace_id());
  auto after = registry();
  int active = 0;
  for (const auto& e : after.workspaces) active += e.is_active ? 1 : 0;
  EXPECT_EQ(active, 1);
  EXPECT_EQ(after.workspaces[1].last_opened_at_utc_ms, opened->entry.last_opened_at_utc_ms);
  EXPECT_EQ(after.workspaces[0].last_opened_at_utc_ms, std::optional<std::int64_t>(42));
  EXPECT_EQ(events, std::vector<std::string>{"workspace_opened:local"});
}

TEST_F(DesktopWorkspaceTest, CloudPrimaryModeIsRewrittenToLocalOnly) {
  auto entry = registry().workspaces[0];
  {
    auto opened = open_registered_workspace(data(), keychain.callbacks(), entry.id);
    ASSERT_TRUE(opened.has_value());
    ASSERT_TRUE(set_workspace_data_mode(opened->primary, opened->primary.workspace_id(), DataMode::CloudPrimary));
  }
  auto opened = open_registered_workspace(data(), keychain.callbacks(), entry.id);
  ASSERT_TRUE(opened.has_value()) << opened.error().message();
  auto mode = workspace_data_mode(opened->primary).value();
  ASSERT_TRUE(mode.has_value());
  EXPECT_EQ(mode->mode, DataMode::LocalOnly);
}

TEST_F(DesktopWorkspaceTest, CloudBoundEntryOpensWithoutRetention) {
  auto reg = registry();
  auto bound =
      register_workspace(reg, data(), "Bound", std::nullopt, CloudBinding{"cloud_1", "inst_1", std::nullopt}).value();
  auto opened = open_registered_workspace(data(), keychain.callbacks(), bound.id);
  ASSERT_TRUE(opened.has_value()) << opened.error().message();
  EXPECT_FALSE(opened->snapshot_retention.has_value());
}

TEST_F(DesktopWorkspaceTest, RefusedOpensLeaveTheRegistryAlone) {
  auto entry = registry().workspaces[0];
  std::string before = read_file(data() / "workspaces.json");
  auto unknown = open_registered_workspace(data(), keychain.callbacks(), "ws_nope");
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error().message(), "invalid unknown workspace");

  {
    // A database that records a native cloud scope belongs to the cloud pages.
    auto opened = open_registered_workspace(data(), keychain.callbacks(), entry.id);
    ASSERT_TRUE(opened.has_value());
    auto& c = opened->primary.connection();
    ASSERT_TRUE(c.exec("UPDATE workspaces SET instance_id = 'instance_1'"));
    ASSERT_TRUE(
        c.exec("INSERT INTO storage_metadata VALUES ('native_cloud_scope_v1', '{\"claim_origin\":\"https://c\","
               "\"sync_origin\":\"https://s\",\"issuer\":\"https://i\",\"subject\":\"acct_1\",\"installation\":\"d\","
               "\"workspace_id\":\"w\",\"instance_id\":\"instance_1\",\"route_epoch\":1}')"));
  }
  before = read_file(data() / "workspaces.json");
  reports.clear();
  auto refused = open_registered_workspace(data(), keychain.callbacks(), entry.id);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind(), ModelError::Kind::AuthorizationRevoked);
  EXPECT_EQ(read_file(data() / "workspaces.json"), before);
  EXPECT_TRUE(reports.empty());
}

TEST_F(DesktopWorkspaceTest, DataModeRowOfAnotherWorkspaceIsRefused) {
  auto entry = registry().workspaces[0];
  {
    auto stores = open_workspace_stores(keychain.callbacks(), entry);
    ASSERT_TRUE(stores.has_value());
    ASSERT_TRUE(stores->first.connection().exec(
        "INSERT INTO sync_workspace_state (workspace_id, data_mode) VALUES ('ws_someone_else', 'local_only')"));
  }
  auto refused = open_workspace_stores(keychain.callbacks(), entry);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind(), ModelError::Kind::AuthorizationRevoked);
}

TEST_F(DesktopWorkspaceTest, OpenFailuresAreReportedUnderTheirLabel) {
  auto entry = registry().workspaces[0];
  std::filesystem::create_directories(data() / "projects");
  write_file(entry.path, std::string(4096, 'x'));
  keychain.slots[workspace_key_slot(entry)] = std::string(64, '0');
  auto refused = open_registered_workspace(data(), keychain.callbacks(), entry.id);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(reports, std::vector<std::string>{"storage_failed"});
}

TEST_F(DesktopWorkspaceTest, ErrorLabels) {
  struct Case {
    ModelError error;
    std::optional<std::string> label;
  };
  const Case cases[] = {
      {ModelError::InvalidValue{"unknown workspace"}, "unknown workspace"},
      {ModelError::SchemaTooNew{63, 62}, "schema_too_new"},
      {ModelError::StorageRecoveryRequired{}, "storage_recovery_required"},
      {ModelError::ProviderTransport{model::ProviderTransportFailure::PostDispatchIo}, "provider_post_dispatch_io"},
      {ModelError::IntegrationSpendCapExceeded{}, "spend_cap_exceeded"},
      {ModelError::AuthorizationRevoked{}, std::nullopt},
      {ModelError::EntropyUnavailable{}, "other"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_kind_label(c.error), c.label) << c.error.message();
}

TEST_F(DesktopWorkspaceTest, UpkeepStopsWhenTheStoreIsDropped) {
  auto store = open_in_memory_workspace_store();
  ASSERT_TRUE(store.has_value());
  auto shared = std::make_shared<WorkspaceStoreLock>(std::move(*store));
  std::atomic<int> passes = 0;
  auto thread = start_workspace_upkeep(
      shared, kLocalRetentionPolicy, data(),
      [&](WorkspaceStoreLock& lock, const std::filesystem::path&, const std::optional<HistoryRetentionPolicy>& r) {
        EXPECT_EQ(r, std::optional(kLocalRetentionPolicy));
        (void)lock.try_with([](WorkspaceStore&) { return 0; });
        ++passes;
      },
      std::chrono::milliseconds(5));
  while (passes < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  shared.reset();
  thread.join();
  EXPECT_GE(passes.load(), 2);
}

}  // namespace
}  // namespace korvell::storage
