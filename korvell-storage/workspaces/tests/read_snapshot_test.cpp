#include "storage/workspaces/cloud/read_snapshot.hpp"

#include <gtest/gtest.h>

#include "cloud_fixtures.hpp"
#include "query/formula_field_sql.hpp"
#include "storage/tables/reads/sql_params_binding.hpp"
#include "tables_fixture.hpp"

namespace korvell::storage {
namespace {

using namespace testing;

// The value of a table field computed by its compiled SQL over one record's
// stored fields (the JSON object the record queries read as "d.fields").
Result<std::optional<std::string>> field_value(Connection& c, const FieldDef& field,
                                               const std::vector<FieldDef>& fields, const std::string& fields_json) {
  auto expr = query::field_expression_sql(field, fields);
  if (!expr) return std::unexpected(expr.error());
  auto stmt = c.prepare("WITH d(fields) AS (SELECT ?) SELECT CAST((" + expr->sql + ") AS TEXT) FROM d");
  if (!stmt) return std::unexpected(stmt.error());
  if (auto ok = stmt->bind(1, std::string_view(fields_json)); !ok) return std::unexpected(ok.error());
  if (auto ok = bind_sql_params(*stmt, 2, expr->params); !ok) return std::unexpected(ok.error());
  auto row = stmt->step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return storage_failed();
  return stmt->column_optional_text(0);
}

TEST(ReadSnapshotTest, FormulaFieldsReadThroughTheSnapshotAsOnTheStore) {
  TempFolder dir;
  auto store = fresh_held_store(dir.path() / "projects" / "ws_r.sqlite3", test_key(5));
  ASSERT_TRUE(store.has_value()) << store.error().message();
  auto snapshot = open_read_snapshot(*store);
  ASSERT_TRUE(snapshot.has_value()) << snapshot.error().message();

  const std::vector<FieldDef> fields = {
      field("when", "When", model::FieldType::Date{}),
      field("year", "Year", formula_type("YEAR({when})", {"when"})),
      field("month", "Month", formula_type("PERIOD({when}, \"month\")", {"when"})),
  };
  struct Case {
    const char* field_id;
    const char* record;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"year", R"({"when": 1700000000000})", "2023.0"},
      {"month", R"({"when": 1700000000000})", "2023-11"},
      {"year", R"({})", std::nullopt},
  };
  for (const auto& c : cases) {
    const FieldDef& f = *find_table_field(fields, c.field_id);
    auto on_store = field_value(store->connection(), f, fields, c.record);
    auto on_snapshot = field_value(snapshot->connection, f, fields, c.record);
    ASSERT_TRUE(on_store.has_value()) << c.field_id << " " << c.record;
    ASSERT_TRUE(on_snapshot.has_value()) << c.field_id << " " << c.record << ": "
                                         << snapshot->connection.last_error_message();
    EXPECT_EQ(*on_snapshot, c.expected) << c.field_id << " " << c.record;
    EXPECT_EQ(*on_snapshot, *on_store) << c.field_id << " " << c.record;
  }
}

}  // namespace
}  // namespace korvell::storage
