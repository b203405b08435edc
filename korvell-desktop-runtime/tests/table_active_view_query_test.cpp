#include <gtest/gtest.h>

#include "desktop_runtime/table/active_view_query.hpp"
#include "storage/database/sqlite/sql_steps.hpp"
#include "storage/tables/table_commands.hpp"
#include "storage/database/workspace_opener.hpp"

namespace korvell::desktop_runtime {
namespace {

TEST(ActiveViewQuery, DefaultViewEmptyQueryAndUnreadableTexts) {
  auto store = storage::open_in_memory_workspace_store();
  ASSERT_TRUE(store);
  auto blank = active_view_query(*store, "  ");
  ASSERT_FALSE(blank);
  EXPECT_EQ(blank.error(), model::ModelError(model::ModelError::EmptyValue{"table"}));
  auto none = active_view_query(*store, "no_table");
  ASSERT_TRUE(none);
  EXPECT_EQ(*none, ViewQuery());

  auto table = storage::create_table_command(*store, std::string("People"));
  ASSERT_TRUE(table) << table.error().message();
  auto fresh = active_view_query(*store, *table);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(*fresh, ViewQuery());

  struct Case {
    const char* filter;
    const char* sort;
    bool reads;
  };
  const Case cases[] = {
      {R"({"root":{"combinator":"or","items":[]}})", R"({"keys":[]})", true},
      {R"({"root":{"combinator":"and","items":[]}})", R"({"keys":[{"field_id":"f","direction":"DESC"}]})", false},
      {R"({"root":{"combinator":"AND","items":[]}})", R"({"keys":[]})", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter);
    ASSERT_TRUE(storage::run_sql(store->connection(),
                                 "UPDATE local_table_views SET filter_json = ?1, sort_json = ?2 WHERE table_id = ?3",
                                 std::string(c.filter), std::string(c.sort), *table));
    auto query = active_view_query(*store, *table);
    if (c.reads) {
      ASSERT_TRUE(query);
      EXPECT_EQ(query->first.root.combinator, model::FilterCombinator::Or);
    } else {
      ASSERT_FALSE(query);
      EXPECT_EQ(query.error(), model::ModelError(model::ModelError::InvalidValue{"table view"}));
    }
  }
}

}  // namespace
}  // namespace korvell::desktop_runtime
