#include <gtest/gtest.h>

#include "desktop_runtime/table/view_commands.hpp"
#include "storage/records/table_schema.hpp"
#include "workspace_fixture.hpp"

namespace korvell::desktop_runtime {
namespace {

class ViewCommandsTest : public testing::EncryptedWorkspace {
 protected:
  CommandResult<TableViewListing> apply(ViewCommand command) {
    return run_local_command(handle_, kCapabilityEdit,
                             [&](storage::WorkspaceStore& s) { return apply_view_command(s, table_id_, command); });
  }
  std::int64_t view_commits() { return count("SELECT COUNT(*) FROM commits WHERE message LIKE '% view'"); }
  std::string active_name(const TableViewListing& listing) {
    for (const auto& v : listing.views) {
      if (v.id == listing.active_view_id) return v.name;
    }
    return "<none>";
  }
};

TEST_F(ViewCommandsTest, DuplicatesNameTheirCopiesAndBecomeActive) {
  auto sales = apply({ViewCommand::Create{"Sales"}});
  ASSERT_TRUE(sales.has_value()) << sales.error().code;
  const std::string sales_id = sales->active_view_id;
  auto first = apply({ViewCommand::Duplicate{sales_id}});
  ASSERT_TRUE(first.has_value()) << first.error().code;
  EXPECT_EQ(active_name(*first), "Copy of Sales");
  auto second = apply({ViewCommand::Duplicate{sales_id}});
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(active_name(*second), "Copy of Sales 2");
  EXPECT_EQ(view_commits(), 3);
  EXPECT_EQ(apply({ViewCommand::Duplicate{"view_unknown"}}).error().code, "KORVELL_INVALID_INPUT");
}

TEST_F(ViewCommandsTest, ActivateAndReorderWriteNoCommit) {
  auto a = apply({ViewCommand::Create{"A"}});
  ASSERT_TRUE(a.has_value());
  const auto before = view_commits();
  std::vector<std::string> ids;
  for (const auto& v : a->views) ids.insert(ids.begin(), v.id);
  auto reordered = apply({ViewCommand::Reorder{ids}});
  ASSERT_TRUE(reordered.has_value()) << reordered.error().code;
  ASSERT_EQ(reordered->views.size(), ids.size());
  EXPECT_EQ(reordered->views.front().id, ids.front());
  auto activated = apply({ViewCommand::Activate{ids.back()}});
  ASSERT_TRUE(activated.has_value());
  EXPECT_EQ(activated->active_view_id, ids.back());
  EXPECT_EQ(view_commits(), before);
  std::vector<std::string> repeated{ids.front(), ids.front()};
  EXPECT_EQ(apply({ViewCommand::Reorder{repeated}}).error().code, "KORVELL_INVALID_INPUT");
  EXPECT_EQ(apply({ViewCommand::Reorder{{ids.front()}}}).error().code, "KORVELL_INVALID_INPUT");
}

TEST_F(ViewCommandsTest, LayoutChangesApplyToTheShownViewOnly) {
  auto listing = apply({ViewCommand::Create{"Wide"}});
  ASSERT_TRUE(listing.has_value());
  const std::string name_field =
      with_store([&](storage::WorkspaceStore& s) { return storage::load_table_fields(s, table_id_).value().at(0).id; });
  auto change = [&](const std::string& view, ColumnLayoutChange c) {
    return run_local_command(handle_, kCapabilityRead, [&](storage::WorkspaceStore& s) {
      return apply_column_layout_change(s, table_id_, view, c);
    });
  };
  EXPECT_TRUE(change(listing->active_view_id, {ColumnLayoutChange::Widths{{{name_field, 300}}}}).has_value());
  EXPECT_EQ(count("SELECT width_px FROM local_view_columns WHERE view_id = '" + listing->active_view_id + "'"), 300);
  EXPECT_EQ(change("view_default_" + table_id_, {ColumnLayoutChange::Widths{{{name_field, 200}}}}).error().code,
            "KORVELL_INVALID_INPUT");
  EXPECT_EQ(change(listing->active_view_id, {ColumnLayoutChange::Widths{{{"field_unknown", 200}}}}).error().code,
            "KORVELL_INVALID_INPUT");
  EXPECT_TRUE(change(listing->active_view_id, {ColumnLayoutChange::Widths{}}).has_value());
}

}  // namespace
}  // namespace korvell::desktop_runtime
