#include <gtest/gtest.h>

#include "desktop_runtime/table/command_catalogue.hpp"
#include "desktop_runtime/table/thin_commands.hpp"
#include "storage/records/table_schema.hpp"
#include "workspace_fixture.hpp"

namespace korvell::desktop_runtime {
namespace {

class ThinCommandsTest : public testing::EncryptedWorkspace {
 protected:
  std::vector<storage::FieldDef> fields() {
    return with_store([&](storage::WorkspaceStore& s) { return storage::load_table_fields(s, table_id_).value(); });
  }
};

TEST_F(ThinCommandsTest, FormulaColumnIsCreatedThenUpdatedInPlace) {
  auto created = save_formula_column_command(handle_, table_id_, std::nullopt, "Double", "1 + 1", {}, std::nullopt);
  ASSERT_TRUE(created.has_value()) << created.error().code;
  auto updated =
      save_formula_column_command(handle_, table_id_, created->field_id, "Double", "2 + 2", {}, std::nullopt);
  ASSERT_TRUE(updated.has_value()) << updated.error().code;
  EXPECT_EQ(updated->field_id, created->field_id);
  EXPECT_EQ(fields().size(), 2u);
  EXPECT_EQ(count("SELECT COUNT(*) FROM commits WHERE message = 'Create formula column'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM commits WHERE message = 'Update formula column'"), 1);
  auto deleted = delete_column_command(handle_, table_id_, created->field_id);
  ASSERT_TRUE(deleted.has_value()) << deleted.error().code;
  EXPECT_EQ(fields().size(), 1u);
}

TEST_F(ThinCommandsTest, AReadOnlyRoleKeepsReadsAndLosesChanges) {
  handle_.agent_policy = [](storage::WorkspaceStore&, model::WorkspaceRole) -> model::ModelResult<RolePermissionGrant> {
    return RolePermissionGrant{RolePermissionGrant::ReadOnly{}};
  };
  auto views = load_table_views_command(handle_, table_id_);
  ASSERT_TRUE(views.has_value()) << views.error().code;
  EXPECT_EQ(views->views.size(), 1u);
  const auto name = fields().at(0).id;
  EXPECT_TRUE(
      save_view_layout_command(handle_, table_id_, views->active_view_id, {ColumnLayoutChange::Widths{{{name, 240}}}})
          .has_value());
  EXPECT_EQ(rename_column_command(handle_, table_id_, name, "Full name").error().code, "KORVELL_AUTH_FORBIDDEN");
}

}  // namespace
}  // namespace korvell::desktop_runtime
