#include <gtest/gtest.h>

#include "desktop_runtime/table/dashboard_commands.hpp"
#include "storage/tables/views/interface_store.hpp"
#include "workspace_fixture.hpp"

namespace korvell::desktop_runtime {
namespace {

class DashboardCommandsTest : public testing::EncryptedWorkspace {
 protected:
  template <typename F>
  auto edit(F&& f) {
    return run_local_command(handle_, kCapabilityEdit, std::forward<F>(f));
  }
  storage::LoadedInterface load(const std::string& id) {
    return with_store(
        [&](storage::WorkspaceStore& s) { return storage::load_interface(s, s.workspace_id(), id).value(); });
  }
};

TEST_F(DashboardCommandsTest, CreateDuplicateSaveAndDeleteByRevision) {
  auto id = edit([](storage::WorkspaceStore& s) { return create_dashboard(s, std::nullopt); });
  ASSERT_TRUE(id.has_value()) << id.error().code;
  auto created = load(*id);
  EXPECT_EQ(created.interface.name, "Untitled interface");
  ASSERT_EQ(created.interface.pages.size(), 1u);
  EXPECT_EQ(created.interface.pages[0].name, "Overview");

  auto copy = edit([&](storage::WorkspaceStore& s) { return duplicate_dashboard(s, *id); });
  ASSERT_TRUE(copy.has_value()) << copy.error().code;
  auto copied = load(*copy);
  EXPECT_EQ(copied.interface.name, "Untitled interface copy");
  EXPECT_NE(copied.interface.pages[0].id, created.interface.pages[0].id);

  contract::Interface renamed = created.interface;
  renamed.name = "Sales";
  auto revision = save_dashboard_command(handle_, renamed, created.revision);
  ASSERT_TRUE(revision.has_value()) << revision.error().code;
  renamed.name = "Stale";
  EXPECT_EQ(save_dashboard_command(handle_, renamed, created.revision).error().code, "KORVELL_INVALID_INPUT");
  EXPECT_EQ(load(*id).interface.name, "Sales");

  EXPECT_FALSE(edit([&](storage::WorkspaceStore& s) { return delete_dashboard(s, *id, created.revision); }));
  EXPECT_TRUE(edit([&](storage::WorkspaceStore& s) { return delete_dashboard(s, *id, *revision); }));
  EXPECT_EQ(count("SELECT COUNT(*) FROM commits WHERE message LIKE '% dashboard'"), 4);
}

TEST(DashboardCopyNameTest, CutsAtFiftyNineCharactersAndTrims) {
  EXPECT_EQ(dashboard_copy_name("Sales"), "Sales copy");
  EXPECT_EQ(dashboard_copy_name(std::string(64, 'a')), std::string(59, 'a') + " copy");
  EXPECT_EQ(dashboard_copy_name(std::string(55, 'b') + "      x"), std::string(55, 'b') + " copy");
}

}  // namespace
}  // namespace korvell::desktop_runtime
