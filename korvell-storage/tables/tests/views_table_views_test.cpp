#include <gtest/gtest.h>

#include "storage/tables/views/active_view.hpp"
#include "storage/tables/views/table_views.hpp"
#include "views_store_fixture.hpp"

namespace korvell::storage {
namespace {

using testing::WorkspaceFixture;

class TableViewsTest : public WorkspaceFixture {
 protected:
  TableViewDef make(const std::string& name) {
    auto view = create_view(store(), workspace(), table_id_, name, commit("Create view"));
    EXPECT_TRUE(view.has_value()) << (view ? "" : view.error().message());
    return view.value_or(TableViewDef{});
  }
  std::vector<std::string> listed_names() {
    std::vector<std::string> names;
    auto views = list_table_views(store(), table_id_).value();
    for (const auto& v : views) names.push_back(v.name);
    return names;
  }
  std::optional<std::string> active_record() {
    return query_optional_string(db(), "SELECT value FROM storage_metadata WHERE key = ?1", active_view_key(table_id_))
        .value();
  }
};

TEST(ViewNameTest, TrimsAndRefusesBadNames) {
  struct Case {
    std::string input;
    std::optional<std::string> stored;
  };
  const std::vector<Case> cases = {
      {"  Leads  ", "Leads"},
      {std::string(64, 'x'), std::string(64, 'x')},
      {std::string(65, 'x'), std::nullopt},
      {std::string(32, 'x') + "\xC3\xA9" + std::string(31, 'x'),
       std::string(32, 'x') + "\xC3\xA9" + std::string(31, 'x')},
      {"\tLeads\t", "Leads"},
      {"Le\tads", std::nullopt},
      {"Le\xC2\x85"
       "ads",
       std::nullopt},
      {"Le\x7F"
       "ads",
       std::nullopt},
      {"   ", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    auto name = validate_view_name(c.input);
    if (c.stored) {
      ASSERT_TRUE(name.has_value()) << c.input;
      EXPECT_EQ(*name, *c.stored);
    } else {
      ASSERT_FALSE(name.has_value()) << c.input;
      EXPECT_EQ(name.error(), ModelError::InvalidValue{"view name"});
    }
  }
}

TEST(ViewIdTest, IdsOfOneMillisecondDiffer) {
  EXPECT_NE(new_view_id(1700000000000), new_view_id(1700000000000));
  EXPECT_TRUE(new_view_id(42).starts_with("view_42_"));
}

TEST_F(TableViewsTest, CreatedViewIsActiveAndStoredEmpty) {
  TableViewDef view = make("  Leads ");
  EXPECT_EQ(view.name, "Leads");
  EXPECT_FALSE(view.is_default);
  EXPECT_EQ(view.filter_json, R"({"root":{"combinator":"and","items":[]}})");
  EXPECT_EQ(view.sort_json, R"({"keys":[]})");
  EXPECT_EQ(active_record(), view.id);
  EXPECT_EQ(load_view_row(db(), table_id_, view.id).value(), view);
  EXPECT_EQ(count("SELECT COUNT(*) FROM commits WHERE message = 'Create view'"), 1);
}

TEST_F(TableViewsTest, TwentyViewsIncludingDefaultIsTheLimit) {
  for (int i = 1; i < 20; ++i) make("View " + std::to_string(i));
  auto extra = create_view(store(), workspace(), table_id_, "One more", commit("Create view"));
  ASSERT_FALSE(extra.has_value());
  EXPECT_EQ(extra.error(), ModelError::InvalidValue{"view count"});
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_table_views"), 20);
  EXPECT_EQ(count("SELECT COUNT(*) FROM commits WHERE message = 'Create view'"), 19);
}

TEST_F(TableViewsTest, NamesAreUniqueByExactText) {
  TableViewDef leads = make("Leads");
  make("leads");
  auto clash = create_view(store(), workspace(), table_id_, "Leads", commit("Create view"));
  EXPECT_EQ(clash.error(), ModelError::InvalidValue{"view name"});
  auto same = rename_view(store(), workspace(), table_id_, leads.id, "Leads", commit("Rename view"));
  EXPECT_EQ(same.error(), ModelError::InvalidValue{"view name"});
  auto renamed = rename_view(store(), workspace(), table_id_, leads.id, " Prospects ", commit("Rename view"));
  ASSERT_TRUE(renamed.has_value());
  EXPECT_EQ(renamed->name, "Prospects");
  EXPECT_EQ(load_view_row(db(), table_id_, leads.id)->name, "Prospects");
}

TEST_F(TableViewsTest, DefaultViewCannotBeRenamedOrDeleted) {
  std::string default_id = "view_default_" + table_id_;
  EXPECT_EQ(rename_view(store(), workspace(), table_id_, default_id, "Main", commit("Rename view")).error(),
            ModelError::InvalidValue{"view"});
  EXPECT_EQ(delete_view(store(), workspace(), table_id_, default_id, commit("Delete view")).error(),
            ModelError::InvalidValue{"view"});
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_table_views WHERE is_default = 1"), 1);
}

TEST_F(TableViewsTest, DeletingTheActiveViewDropsTheRecordOnlyForThatView) {
  TableViewDef a = make("A");
  TableViewDef b = make("B");
  ASSERT_EQ(active_record(), b.id);
  ASSERT_TRUE(delete_view(store(), workspace(), table_id_, a.id, commit("Delete view")).has_value());
  EXPECT_EQ(active_record(), b.id);
  ASSERT_TRUE(delete_view(store(), workspace(), table_id_, b.id, commit("Delete view")).has_value());
  EXPECT_EQ(active_record(), std::nullopt);
  EXPECT_EQ(listed_names(), std::vector<std::string>{"Default"});
  EXPECT_EQ(load_view_row(db(), table_id_, b.id).error(), ModelError::InvalidValue{"view"});
}

TEST_F(TableViewsTest, ListingFollowsTheStoredOrder) {
  TableViewDef a = make("A");
  TableViewDef b = make("B");
  TableViewDef c = make("C");
  EXPECT_EQ(listed_names(), (std::vector<std::string>{"Default", "A", "B", "C"}));
  struct Case {
    std::string order;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {
      {R"([")" + b.id + R"(",")" + a.id + R"("])", {"B", "A", "Default", "C"}},
      {R"(["view_gone",")" + c.id + R"(",")" + c.id + R"("])", {"C", "Default", "A", "B"}},
      {R"({"order":[]})", {"Default", "A", "B", "C"}},
      {R"([")" + b.id + R"(",7])", {"Default", "A", "B", "C"}},
      {"not json", {"Default", "A", "B", "C"}},
  };
  for (const auto& k : cases) {
    ASSERT_TRUE(run_sql(db(), "INSERT OR REPLACE INTO storage_metadata (key, value) VALUES (?1, ?2)",
                        view_order_key(table_id_), k.order));
    EXPECT_EQ(listed_names(), k.names) << k.order;
  }
}

TEST_F(TableViewsTest, ChecksRunBeforeWriting) {
  EXPECT_EQ(create_view(store(), " ", table_id_, "A", commit("Create view")).error(),
            ModelError::EmptyValue{"project"});
  EXPECT_EQ(create_view(store(), workspace(), "", "A", commit("Create view")).error(), ModelError::EmptyValue{"table"});
  EXPECT_EQ(create_view(store(), workspace(), "table_elsewhere", "A", commit("Create view")).error(),
            ModelError::InvalidValue{"table"});
  EXPECT_EQ(create_view(store(), workspace(), "table_elsewhere", "", commit("Create view")).error(),
            ModelError::InvalidValue{"view name"});
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_table_views"), 1);
}

TEST_F(TableViewsTest, EnsureDefaultViewRecreatesAMissingDefault) {
  ASSERT_TRUE(run_sql(db(), "DELETE FROM local_table_views"));
  ASSERT_TRUE(ensure_default_view_tx(store(), table_id_).has_value());
  ASSERT_TRUE(ensure_default_view_tx(store(), table_id_).has_value());
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_table_views WHERE is_default = 1"), 1);
  EXPECT_EQ(ensure_default_view_tx(store(), "table_missing").error(), ModelError::InvalidValue{"table"});
  EXPECT_EQ(ensure_default_view_tx(store(), " ").error(), ModelError::EmptyValue{"table"});
}

TEST_F(TableViewsTest, JournalledWorkspacesQueueOneOperationPerChange) {
  make("Local");
  EXPECT_TRUE(outbox().empty());
  bind_cloud(DataMode::LocalOnly);
  make("Still local");
  EXPECT_TRUE(outbox().empty());

  bind_cloud(DataMode::CloudPrimary);
  CommitRecord create_commit = commit("Create view");
  auto view = create_view(store(), workspace(), table_id_, "Cloud", create_commit);
  ASSERT_TRUE(view.has_value());
  CommitRecord delete_commit = commit("Delete view");
  ASSERT_TRUE(delete_view(store(), workspace(), table_id_, view->id, delete_commit).has_value());

  auto rows = outbox();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].id, create_commit.id + "_op0");
  EXPECT_EQ(text_of(rows[0].operation, "commit_id"), create_commit.id);
  const auto& upsert = *rows[0].operation.get("payload");
  EXPECT_EQ(text_of(upsert, "kind"), "upsert_view");
  EXPECT_EQ(text_of(upsert, "name"), "Cloud");
  EXPECT_EQ(text_of(upsert, "column_layout_json"), "{}");
  EXPECT_EQ(rows[1].id, delete_commit.id + "_op0");
  EXPECT_EQ(text_of(rows[1].operation, "parent_commit_id"), rows[0].id);
  EXPECT_EQ(text_of(*rows[1].operation.get("payload"), "kind"), "delete_view");
  EXPECT_EQ(text_of(*rows[1].operation.get("payload"), "view_id"), view->id);
}

}  // namespace
}  // namespace korvell::storage
