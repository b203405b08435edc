#include <gtest/gtest.h>

#include "contract/interface/filter_json.hpp"
#include "storage/tables/views/active_view.hpp"
#include "storage/tables/views/view_query.hpp"
#include "views_store_fixture.hpp"

namespace korvell::storage {
namespace {

model::FilterSpec filter_from(const std::string& text) { return contract::filter_spec_from_json(text).value(); }

std::string condition(const std::string& field, const std::string& value = "x") {
  return R"({"field_id":")" + field + R"(","operator":"contains","value":{"kind":"text","value":")" + value +
         R"("},"json_path":null})";
}

class ViewQueryTest : public testing::WorkspaceFixture {
 protected:
  void SetUp() override {
    WorkspaceFixture::SetUp();
    add_field("f_city", "City");
    add_field("f_email", "Email");
    default_id_ = "view_default_" + table_id_;
  }
  TableViewDef view(const std::string& id) { return load_view_row(db(), table_id_, id).value(); }
  Result<void> save(const std::optional<std::string>& view_id, const std::string& filter,
                    std::vector<model::SortKey> keys = {}) {
    return save_view_query(store(), workspace(), table_id_, view_id, filter_from(filter), keys);
  }
  std::string default_id_;
};

TEST_F(ViewQueryTest, SavesTheActiveViewOrTheDefaultWhenTheRecordIsStale) {
  TableViewDef mine = create_view(store(), workspace(), table_id_, "Mine", commit("Create view")).value();
  const std::string filter = R"({"root":{"combinator":"and","items":[)" + condition("f_city") + "]}}";
  ASSERT_TRUE(save(std::nullopt, filter, {{"f_email", model::SortDirection::Desc, std::nullopt}}).has_value());
  EXPECT_EQ(view(mine.id).filter_json, filter);
  EXPECT_EQ(view(mine.id).sort_json, R"({"keys":[{"field_id":"f_email","direction":"desc"}]})");
  EXPECT_EQ(view(default_id_).filter_json, contract::kEmptyFilterJson);

  ASSERT_TRUE(
      run_sql(db(), "UPDATE storage_metadata SET value = 'view_gone' WHERE key = ?1", active_view_key(table_id_)));
  ASSERT_TRUE(save(std::nullopt, filter).has_value());
  EXPECT_EQ(view(default_id_).filter_json, filter);

  // The empty filter and no keys clear a view.
  ASSERT_TRUE(save(mine.id, std::string(contract::kEmptyFilterJson)).has_value());
  EXPECT_EQ(view(mine.id).filter_json, contract::kEmptyFilterJson);
  EXPECT_EQ(view(mine.id).sort_json, R"({"keys":[]})");
  EXPECT_EQ(count("SELECT COUNT(*) FROM commits WHERE message <> 'Create table' AND message <> 'Create view'"), 0);
  EXPECT_TRUE(outbox().empty());
}

TEST_F(ViewQueryTest, RefusedQueriesChangeNothing) {
  ASSERT_TRUE(run_sql(db(), "UPDATE local_table_views SET updated_at_utc_ms = 5"));
  struct Case {
    std::string filter;
    std::vector<model::SortKey> keys;
  };
  const std::vector<Case> cases = {
      {R"({"root":{"combinator":"and","items":[)" + condition("f_missing") + "]}}", {}},
      {R"({"root":{"combinator":"and","items":[],"groups":[{"combinator":"or","items":[]}]}})", {}},
      {std::string(contract::kEmptyFilterJson), {{"f_missing", model::SortDirection::Asc, std::nullopt}}},
  };
  for (const auto& c : cases) {
    auto saved = save(std::nullopt, c.filter, c.keys);
    ASSERT_FALSE(saved.has_value()) << c.filter;
    EXPECT_TRUE(saved.error().is<ModelError::InvalidValue>()) << saved.error().message();
  }
  EXPECT_EQ(count("SELECT MAX(updated_at_utc_ms) FROM local_table_views"), 5);
  EXPECT_EQ(save(std::string("view_elsewhere"), std::string(contract::kEmptyFilterJson)).error(),
            ModelError::InvalidValue{"view"});
  EXPECT_EQ(save_view_query(store(), workspace(), "table_other", std::nullopt, {}, {}).error(),
            ModelError::InvalidValue{"table"});
  EXPECT_EQ(save_view_query(store(), "", table_id_, std::nullopt, {}, {}).error(), ModelError::EmptyValue{"project"});
}

TEST_F(ViewQueryTest, SavingInACloudWorkspaceQueuesTheWholeView) {
  bind_cloud();
  const std::string filter = R"({"root":{"combinator":"or","items":[)" + condition("f_city") + "]}}";
  ASSERT_TRUE(save(std::nullopt, filter).has_value());
  auto rows = outbox();
  ASSERT_EQ(rows.size(), 1u);
  const auto& payload = *rows[0].operation.get("payload");
  EXPECT_EQ(text_of(payload, "view_id"), default_id_);
  EXPECT_EQ(text_of(payload, "name"), "Default");
  EXPECT_EQ(text_of(payload, "filter_json"), filter);
  EXPECT_EQ(text_of(payload, "sort_json"), R"({"keys":[]})");
}

TEST_F(ViewQueryTest, RemovingAFieldRewritesOnlyTheViewsThatNamedIt) {
  TableViewDef deep = create_view(store(), workspace(), table_id_, "Deep", commit("Create view")).value();
  TableViewDef sorted = create_view(store(), workspace(), table_id_, "Sorted", commit("Create view")).value();
  TableViewDef other = create_view(store(), workspace(), table_id_, "Other", commit("Create view")).value();
  const std::string deep_filter =
      R"({"root":{"combinator":"and","items":[)" + condition("f_email") +
      R"(],"groups":[{"combinator":"or","items":[],"groups":[{"combinator":"and","items":[)" + condition("f_city") +
      R"(]}]}]}})";
  ASSERT_TRUE(save(deep.id, deep_filter).has_value());
  ASSERT_TRUE(run_sql(db(), "UPDATE local_table_views SET sort_json = ?1 WHERE id = ?2",
                      R"({"keys":[{"field_id":"f_city","direction":"asc","json_path":"/a"},)"
                      R"({"field_id":"f_email","direction":"desc"}]})",
                      sorted.id));
  ASSERT_TRUE(run_sql(db(), "UPDATE local_table_views SET filter_json = ?1 WHERE id = ?2",
                      R"({ "root" : {"combinator":"and","items":[]} })", sorted.id));
  // An empty nested group that never named the field stays untouched.
  const std::string other_text =
      R"({"root":{"combinator":"and","items":[],"groups":[{"combinator":"or","items":[]}]}})";
  ASSERT_TRUE(run_sql(db(), "UPDATE local_table_views SET filter_json = ?1, updated_at_utc_ms = 7 WHERE id = ?2",
                      other_text, other.id));

  auto tx = WriteTransaction::begin(db());
  auto rewritten = rewrite_view_filters(db(), table_id_, "f_city", 99).value();
  ASSERT_TRUE(tx->commit());
  std::sort(rewritten.begin(), rewritten.end());
  std::vector<std::string> expected{deep.id, sorted.id};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(rewritten, expected);
  EXPECT_EQ(view(deep.id).filter_json, R"({"root":{"combinator":"and","items":[)" + condition("f_email") + "]}}");
  EXPECT_EQ(view(deep.id).updated_at_utc_ms, 99);
  EXPECT_EQ(view(sorted.id).sort_json, R"({"keys":[{"field_id":"f_email","direction":"desc"}]})");
  EXPECT_EQ(view(sorted.id).filter_json, contract::kEmptyFilterJson);
  EXPECT_EQ(view(other.id).filter_json, other_text);
  EXPECT_EQ(view(other.id).updated_at_utc_ms, 7);
}

TEST_F(ViewQueryTest, UnreadableStoredFilterFailsTheRewrite) {
  ASSERT_TRUE(run_sql(db(), "UPDATE local_table_views SET filter_json = '{\"root\":[]}'"));
  EXPECT_EQ(rewrite_view_filters(db(), table_id_, "f_city", 1).error(), ModelError::StorageFailed{});
}

TEST(FilterPruneTest, KeepsTheRootAndDropsEmptiedGroups) {
  auto spec = filter_from(R"({"root":{"combinator":"or","items":[)" + condition("a") +
                          R"(],"groups":[{"combinator":"and","items":[)" + condition("a") + "," + condition("b") +
                          R"(]},{"combinator":"and","items":[],"groups":[{"combinator":"or","items":[)" +
                          condition("a") + "]}]}]}}");
  EXPECT_EQ(filter_condition_count(spec.root), 4u);
  prune_filter_field(spec.root, "a");
  EXPECT_EQ(filter_condition_count(spec.root), 1u);
  ASSERT_EQ(spec.root.groups.size(), 1u);
  EXPECT_EQ(spec.root.groups[0].items.at(0).field_id, "b");
  prune_filter_field(spec.root, "b");
  EXPECT_TRUE(spec.root.items.empty());
  EXPECT_TRUE(spec.root.groups.empty());
  EXPECT_EQ(spec.root.combinator, model::FilterCombinator::Or);
}

}  // namespace
}  // namespace korvell::storage
