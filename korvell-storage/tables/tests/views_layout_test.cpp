#include <gtest/gtest.h>

#include "storage/tables/views/active_view.hpp"
#include "storage/tables/views/view_columns.hpp"
#include "views_store_fixture.hpp"

namespace korvell::storage {
namespace {

class ViewLayoutTest : public testing::WorkspaceFixture {
 protected:
  void SetUp() override {
    WorkspaceFixture::SetUp();
    name_id_ = schema().fields.at(0).id;
    add_field("f_email", "Email");
    add_field("f_city", "City");
  }
  TableViewDef make(const std::string& name) {
    return create_view(store(), workspace(), table_id_, name, commit("Create view")).value();
  }
  std::string default_id() { return "view_default_" + table_id_; }
  ViewColumn column(const std::string& field, std::int64_t position, std::uint32_t width = 180, bool visible = true) {
    return ViewColumn{table_id_, field, position, width, visible};
  }
  static std::vector<TableMutation> as_changes(std::vector<ViewColumn> columns) {
    std::vector<TableMutation> changes;
    for (auto& c : columns) changes.push_back(TableMutation{TableMutation::ColumnLayout{std::move(c)}});
    return changes;
  }
  std::string layout_of(const std::string& view) { return view_layout_json(db(), table_id_, view).value(); }

  std::string name_id_;
};

TEST_F(ViewLayoutTest, WidthBoundsAndEntryChecks) {
  struct Case {
    std::vector<TableMutation> changes;
    std::optional<ModelError> error;
  };
  const std::vector<Case> cases = {
      {as_changes({column("f_email", 1, 44)}), std::nullopt},
      {as_changes({column("f_email", 1, 1200)}), std::nullopt},
      {as_changes({column("f_email", 1, 43)}), ModelError::InvalidValue{"column width"}},
      {as_changes({column("f_email", 1, 1201)}), ModelError::InvalidValue{"column width"}},
      {{}, ModelError::InvalidValue{"table mutation"}},
      {{TableMutation{TableMutation::AddField{table_id_, FieldDef{}}}}, ModelError::InvalidValue{"table mutation"}},
      {as_changes({ViewColumn{" ", "f_email", 0, 180, true}}), ModelError::EmptyValue{"table"}},
      {as_changes({ViewColumn{table_id_, "", 0, 180, true}}), ModelError::EmptyValue{"field"}},
      {as_changes({ViewColumn{"table_other", "f_email", 0, 180, true}}), ModelError::InvalidValue{"table"}},
      // A later bad entry stops the whole list before anything is written.
      {as_changes({column("f_email", 1, 300), column("f_city", 2, 10)}), ModelError::InvalidValue{"column width"}},
      {as_changes({column("f_unknown", 1)}), ModelError::StorageFailed{}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    auto result = update_view_columns(store(), workspace(), cases[i].changes);
    if (cases[i].error) {
      ASSERT_FALSE(result.has_value()) << i;
      EXPECT_EQ(result.error(), *cases[i].error) << i;
    } else {
      EXPECT_TRUE(result.has_value()) << i;
    }
  }
  EXPECT_EQ(count("SELECT width_px FROM local_view_columns WHERE field_id = 'f_email'"), 1200);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_view_columns WHERE field_id = 'f_unknown'"), 0);
  EXPECT_EQ(update_view_columns(store(), " ", as_changes({column("f_email", 1)})).error(),
            ModelError::EmptyValue{"project"});
}

TEST_F(ViewLayoutTest, ReorderCheckNeedsExactlyTheTablesFields) {
  auto layout = load_view_columns(db(), table_id_, default_id()).value();
  EXPECT_EQ(check_column_layout(schema(), layout, {"f_city", name_id_}).error(),
            ModelError::InvalidValue{"field order"});
  EXPECT_EQ(check_column_layout(schema(), layout, {"f_city", name_id_, "f_other"}).error(),
            ModelError::InvalidValue{"field order"});
  layout[1].width_px = 320;
  layout[1].visible = false;
  auto changes = check_column_layout(schema(), layout, {"f_city", "f_email", name_id_}).value();
  ASSERT_EQ(changes.size(), 3u);
  auto entry = [&](std::size_t i) { return std::get<TableMutation::ColumnLayout>(changes[i].change).column; };
  EXPECT_EQ(entry(0), column("f_city", 0));
  EXPECT_EQ(entry(1), column("f_email", 1, 320, false));
  EXPECT_EQ(entry(2), column(name_id_, 2));
}

TEST_F(ViewLayoutTest, FirstChangeOfAViewCopiesTheDefaultLayout) {
  TableViewDef view = make("Mine");
  const std::string before_default = layout_of(default_id());
  EXPECT_EQ(layout_of(view.id), before_default);
  auto current = active_view_columns(store(), table_id_).value();
  auto changes = check_column_layout(schema(), current, {"f_city", name_id_, "f_email"}).value();
  ASSERT_TRUE(update_view_columns(store(), workspace(), changes).has_value());
  EXPECT_EQ(layout_of(default_id()), before_default);
  EXPECT_EQ(layout_of(view.id), R"([{"field_id":"f_city","hidden":false},{"field_id":")" + name_id_ +
                                    R"(","hidden":false},{"field_id":"f_email","hidden":false}])");
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_view_columns WHERE view_id = '" + view.id + "'"), 3);
}

TEST_F(ViewLayoutTest, LayoutTextFallsBackAndIsEmptyWithoutRows) {
  ASSERT_TRUE(run_sql(db(), "UPDATE local_view_columns SET visible = 0 WHERE field_id = 'f_city'"));
  EXPECT_EQ(layout_of(default_id()), R"([{"field_id":")" + name_id_ +
                                         R"(","hidden":false},{"field_id":"f_email","hidden":false},)"
                                         R"({"field_id":"f_city","hidden":true}])");
  ASSERT_TRUE(run_sql(db(), "DELETE FROM local_view_columns"));
  EXPECT_EQ(layout_of("view_other"), "[]");
}

TEST_F(ViewLayoutTest, StaleActiveViewIsRefusedForLayoutButReadsAsDefault) {
  ASSERT_TRUE(set_active_view(store(), table_id_, default_id()).has_value());
  ASSERT_TRUE(
      run_sql(db(), "UPDATE storage_metadata SET value = 'view_gone' WHERE key = ?1", active_view_key(table_id_)));
  EXPECT_EQ(layout_view_id(store(), table_id_).error(), ModelError::InvalidValue{"view"});
  EXPECT_EQ(resolve_active_view_id(db(), table_id_, std::nullopt).value(), default_id());
  EXPECT_EQ(load_active_view(store(), table_id_).value()->id, default_id());
  EXPECT_EQ(active_view_columns(store(), table_id_).value().size(), 3u);
}

TEST_F(ViewLayoutTest, WidthChangesStayLocalWhileVisibilityChangesAreJournalled) {
  bind_cloud();
  ASSERT_TRUE(update_view_columns(store(), workspace(), as_changes({column("f_email", 1, 400)})).has_value());
  EXPECT_TRUE(outbox().empty());
  ASSERT_TRUE(update_view_columns(store(), workspace(), as_changes({column("f_email", 1, 400, false)})).has_value());
  ASSERT_TRUE(update_view_columns(store(), workspace(), as_changes({column("f_city", 2, 180, false)})).has_value());
  auto rows = outbox();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows[0].id.starts_with("layout_"));
  EXPECT_EQ(rows[0].id.size(), 39u);
  EXPECT_EQ(rows[0].id[7 + 12], '4');  // the UUID's version digit
  EXPECT_EQ(rows[0].operation.get("commit_id"), nullptr);
  const auto& payload = *rows[0].operation.get("payload");
  EXPECT_EQ(text_of(payload, "kind"), "upsert_view");
  EXPECT_EQ(text_of(payload, "view_id"), default_id());
  EXPECT_EQ(text_of(payload, "column_layout_json"), layout_of(default_id()));
  EXPECT_NE(text_of(payload, "column_layout_json").find(R"({"field_id":"f_city","hidden":true})"), std::string::npos);
}

TEST_F(ViewLayoutTest, MergeOnlyIntoThePendingLayoutRowOfTheSameView) {
  bind_cloud();
  struct Case {
    std::string name;
    std::string setup_sql;
    bool merged;
  };
  const std::vector<Case> cases = {
      {"pending", "", true},
      {"inflight", "UPDATE sync_outbox SET push_state = 'inflight'", false},
      {"with commit", "UPDATE sync_outbox SET payload_json = json_set(payload_json, '$.commit_id', 'desktop_1')",
       false},
      {"other view", "UPDATE sync_outbox SET payload_json = json_set(payload_json, '$.payload.view_id', 'view_other')",
       false},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(run_sql(db(), "DELETE FROM sync_outbox"));
    ASSERT_TRUE(update_view_columns(store(), workspace(), as_changes({column("f_email", 1, 180, false)})).has_value());
    if (!c.setup_sql.empty()) {
      ASSERT_TRUE(db().exec(c.setup_sql).has_value());
    }
    auto first = outbox().at(0);
    ASSERT_TRUE(update_view_columns(store(), workspace(), as_changes({column("f_email", 1, 180, true)})).has_value());
    auto rows = outbox();
    if (c.merged) {
      ASSERT_EQ(rows.size(), 1u) << c.name;
      EXPECT_EQ(rows[0].id, first.id);
      EXPECT_EQ(rows[0].operation.get("created_at_utc_ms")->as_number().text(),
                first.operation.get("created_at_utc_ms")->as_number().text());
      EXPECT_EQ(text_of(*rows[0].operation.get("payload"), "column_layout_json"), layout_of(default_id()));
    } else {
      ASSERT_EQ(rows.size(), 2u) << c.name;
      EXPECT_NE(rows[1].id, first.id);
      EXPECT_EQ(text_of(rows[1].operation, "parent_commit_id"), first.id);
    }
  }
}

TEST_F(ViewLayoutTest, UndecodableNewestRowFailsTheChange) {
  bind_cloud();
  ASSERT_TRUE(update_view_columns(store(), workspace(), as_changes({column("f_email", 1, 180, false)})).has_value());
  ASSERT_TRUE(db().exec("UPDATE sync_outbox SET payload_json = '[1]'").has_value());
  EXPECT_EQ(update_view_columns(store(), workspace(), as_changes({column("f_email", 1, 180, true)})).error(),
            ModelError::StorageFailed{});
  EXPECT_EQ(count("SELECT visible FROM local_view_columns WHERE field_id = 'f_email'"), 0);
}

TEST_F(ViewLayoutTest, VisibilityCheck) {
  auto layout = active_view_columns(store(), table_id_).value();
  TableSchema table = schema();
  std::vector<std::string> too_many(121, "f_email");
  struct Case {
    std::vector<std::string> ids;
    bool visible;
    ModelError error;
  };
  const std::vector<Case> cases = {
      {{}, false, ModelError::InvalidValue{"fields"}},
      {too_many, true, ModelError::InvalidValue{"fields"}},
      {{"f_email", "f_email"}, false, ModelError::InvalidValue{"field"}},
      {{"f_nope"}, true, ModelError::InvalidValue{"field"}},
      {{name_id_, "f_email", "f_city"}, false, ModelError::InvalidValue{"column visibility"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(check_column_visibility(table, layout, c.ids, c.visible).error(), c.error);
  }
  // Hiding the last visible column also fails when the others were hidden before.
  layout[0].visible = false;
  layout[1].visible = false;
  EXPECT_EQ(check_column_visibility(table, layout, {"f_city"}, false).error(),
            ModelError::InvalidValue{"column visibility"});
  auto shown = check_column_visibility(table, layout, {"f_city", name_id_}, true).value();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(std::get<TableMutation::ColumnLayout>(shown[0].change).column, column("f_city", 2, 180, true));
  // A field without a layout entry takes its field index and the default width.
  auto unlisted = check_column_visibility(table, {}, {"f_city"}, false).value();
  EXPECT_EQ(std::get<TableMutation::ColumnLayout>(unlisted[0].change).column, column("f_city", 2, 180, false));
}

TEST_F(ViewLayoutTest, StoredWidthsOutsideTheUnsignedRangeFailTheRead) {
  for (std::int64_t width : {std::int64_t{-1}, std::int64_t{4294967296}}) {
    ASSERT_TRUE(run_sql(db(), "UPDATE local_view_columns SET width_px = ?1 WHERE field_id = 'f_city'", width));
    EXPECT_EQ(read_view_columns(db(), table_id_, default_id()).error(), ModelError::InvalidValue{"column width"});
  }
}

TEST_F(ViewLayoutTest, ActiveViewChoiceAndQueries) {
  TableViewDef view = make("Mine");
  ASSERT_TRUE(set_active_view(store(), table_id_, default_id()).has_value());
  EXPECT_EQ(set_active_view(store(), table_id_, "view_elsewhere").error(), ModelError::InvalidValue{"view"});
  EXPECT_EQ(set_active_view(store(), table_id_, " ").error(), ModelError::EmptyValue{"view"});
  EXPECT_EQ(resolve_active_view_id(db(), table_id_, std::nullopt).value(), default_id());
  EXPECT_EQ(resolve_active_view_id(db(), table_id_, view.id).value(), view.id);
  EXPECT_EQ(resolve_active_view_id(db(), table_id_, std::string("view_elsewhere")).error(),
            ModelError::InvalidValue{"view"});

  ASSERT_TRUE(run_sql(db(), "UPDATE local_table_views SET sort_json = ?1 WHERE id = ?2",
                      R"({"keys":[{"field_id":"f_city","direction":"desc"}]})", view.id));
  auto [filter, sort] = load_table_view(store(), table_id_, view.id).value();
  ASSERT_EQ(sort.keys.size(), 1u);
  EXPECT_EQ(sort.keys[0].direction, model::SortDirection::Desc);
  EXPECT_EQ(load_table_view(store(), "table_other", view.id).error(), ModelError::InvalidValue{"view"});
  ASSERT_TRUE(run_sql(db(), "UPDATE local_table_views SET filter_json = '{\"root\":3}' WHERE id = ?1", view.id));
  EXPECT_EQ(load_table_view(store(), table_id_, view.id).error(), ModelError::InvalidValue{"table view"});

  // Without any view rows the default stands in as the empty filter.
  ASSERT_TRUE(
      db().exec("DELETE FROM local_table_views; DELETE FROM storage_metadata WHERE key LIKE 'active_table_view:%'"));
  EXPECT_EQ(load_active_view(store(), table_id_).value(), std::nullopt);
  auto empty = load_table_view(store(), table_id_, std::nullopt).value();
  EXPECT_TRUE(empty.first.root.items.empty());
  EXPECT_TRUE(empty.second.keys.empty());
}

TEST(RetainListedIdsTest, KeepsOrderAndRepeats) {
  using V = std::vector<std::string>;
  EXPECT_EQ(retain_listed_ids(V{"a", "b", "a", "c"}, V{"c", "a"}), (V{"a", "a", "c"}));
  EXPECT_EQ(retain_listed_ids(V{}, V{"a"}), V{});
  EXPECT_EQ(retain_listed_ids(V{"a"}, V{}), V{});
}

TEST_F(ViewLayoutTest, WaterfallReorderMarker) {
  std::string long_id(129, 'c');
  EXPECT_EQ(record_waterfall_reorder(store(), table_id_, "f_city", long_id).error(),
            ModelError::InvalidValue{"commit"});
  EXPECT_EQ(record_waterfall_reorder(store(), "bad id", "f_city", "c1").error(), ModelError::InvalidValue{"table"});
  EXPECT_EQ(record_waterfall_reorder(store(), table_id_, "", "c1").error(), ModelError::InvalidValue{"field"});
  ASSERT_TRUE(record_waterfall_reorder(store(), table_id_, "f_city", "c1").has_value());
  ASSERT_TRUE(record_waterfall_reorder(store(), table_id_, "f_city", "c2").has_value());
  auto stored = query_optional_string(db(), "SELECT value FROM storage_metadata WHERE key = ?1",
                                      "cloud_waterfall_reordered:" + table_id_ + ":f_city");
  EXPECT_EQ(stored.value(), "c2");
}

}  // namespace
}  // namespace korvell::storage
