#include "storage/tables/reads/export_plan.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "model/user_error.hpp"
#include "tables_fixture.hpp"

namespace korvell::storage {
namespace {

using namespace testing;

class ExportPlanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto plan = make_table(store, "Leads", {field("fa", "A"), field("fb", "B")});
    table = TableSchema{plan.id, "Leads", plan.fields};
  }

  WorkspaceStore store = memory_store();
  TableSchema table;
};

// Stands in for SQLite's count(*) on this connection: always answers -3.
void make_count_negative(Connection& connection) {
  auto step = [](sqlite3_context*, int, sqlite3_value**) {};
  auto final = [](sqlite3_context* context) { sqlite3_result_int64(context, -3); };
  ASSERT_EQ(
      sqlite3_create_function_v2(connection.handle(), "count", 0, SQLITE_UTF8, nullptr, nullptr, step, final, nullptr),
      SQLITE_OK);
}

TEST_F(ExportPlanTest, NegativeCountIsABrokenDatabaseNotAnExportOverTheLimit) {
  ASSERT_EQ(plan_export_rows(store, table, ExportScope{ExportScope::ViewRows{}}).value().count, 0);
  make_count_negative(store.connection());
  auto plan = plan_export_rows(store, table, ExportScope{ExportScope::ViewRows{}});
  ASSERT_FALSE(plan.has_value());
  EXPECT_EQ(plan.error().kind(), ModelError::Kind::StorageFailed);
  EXPECT_EQ(model::export_user_error(plan.error()).code, model::user_error_code::kStorageError);
}

TEST_F(ExportPlanTest, SelectedRowsAndRefusedScopes) {
  struct Case {
    const char* name;
    ExportScope scope;
    std::vector<std::string> ids;  // of the RecordIds plan
    const char* error;             // or the error's message
  };
  const Case cases[] = {
      {"repeats dropped", {ExportScope::SelectedRows{{"r2", "r1", "r2"}}}, {"r2", "r1"}, nullptr},
      {"none selected", {ExportScope::SelectedRows{}}, {}, nullptr},
      {"malformed id", {ExportScope::SelectedRows{{"r1", "r 2"}}}, {}, "invalid record"},
      {"too long id", {ExportScope::SelectedRows{{std::string(129, 'r')}}}, {}, "invalid record"},
      {"chart", {ExportScope::Chart{}}, {}, "invalid export scope"},
  };
  for (const auto& c : cases) {
    auto plan = plan_export_rows(store, table, c.scope);
    if (c.error != nullptr) {
      ASSERT_FALSE(plan.has_value()) << c.name;
      EXPECT_EQ(plan.error().message(), c.error) << c.name;
      continue;
    }
    ASSERT_TRUE(plan.has_value()) << c.name << ": " << plan.error().message();
    const auto* rows = std::get_if<ExportRowSource::RecordIds>(&plan->source.source);
    ASSERT_NE(rows, nullptr) << c.name;
    EXPECT_EQ(rows->ids, c.ids) << c.name;
    EXPECT_EQ(plan->count, static_cast<std::int64_t>(c.ids.size())) << c.name;
  }
}

}  // namespace
}  // namespace korvell::storage
