#include "storage/schema_migrations.hpp"

#include <gtest/gtest.h>

#include "crypto/sha256.hpp"
#include "encoding/hex.hpp"
#include "storage/sqlite/connection.hpp"
#include "temp_folder.hpp"

namespace korvell::storage {
namespace {

using testing::TempFolder;

Connection open_plain(const std::filesystem::path& path) {
  auto c = Connection::open(path);
  EXPECT_TRUE(c.has_value());
  return std::move(*c);
}

std::int64_t scalar(Connection& c, const std::string& sql) {
  auto v = c.query_int64(sql);
  EXPECT_TRUE(v.has_value()) << sql << ": " << c.last_error_message();
  return v.value_or(-1);
}

TEST(SchemaMigrations, BuiltInManifestLoadsAllStepsInOrder) {
  auto steps = load_migration_manifest();
  ASSERT_TRUE(steps.has_value()) << steps.error().message();
  ASSERT_EQ(steps->size(), 49u);
  EXPECT_EQ(steps->front().version, 14u);
  EXPECT_EQ(steps->front().name, "wide_records");
  EXPECT_EQ(steps->back().version, 62u);
  EXPECT_EQ(steps->back().name, "agent_browser_cookies");
  EXPECT_EQ(latest_schema_version().value_or(0), 62u);
}

TEST(SchemaMigrations, NewDatabaseReachesTheLatestVersion) {
  TempFolder dir;
  auto c = open_plain(dir / "fresh.sqlite3");
  auto r = run_schema_migrations(c, 0, load_migration_manifest().value());
  ASSERT_TRUE(r.has_value()) << r.error().message() << " / " << c.last_error_message();
  EXPECT_EQ(read_schema_version(c).value_or(0), 62u);
  EXPECT_EQ(scalar(c, "SELECT COUNT(*) FROM pragma_table_info('agent_approval_requests') "
                      "WHERE name IN ('kind', 'preview_fingerprint')"),
            2);
  EXPECT_EQ(scalar(c, "PRAGMA auto_vacuum"), 2);  // incremental
}

}  // namespace
}  // namespace korvell::storage
