#include "storage/database/migrations/schema_migrations.hpp"

#include <gtest/gtest.h>

#include "platform/crypto/sha256.hpp"
#include "platform/encoding/hex.hpp"
#include "storage/database/sqlite/connection.hpp"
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
  EXPECT_EQ(scalar(c,
                   "SELECT COUNT(*) FROM pragma_table_info('agent_approval_requests') "
                   "WHERE name IN ('kind', 'preview_fingerprint')"),
            2);
  EXPECT_EQ(scalar(c, "PRAGMA auto_vacuum"), 2);  // incremental
}

}  // namespace
}  // namespace korvell::storage

namespace korvell::storage {
namespace {

// A copy of the built-in folder with one file replaced.
std::vector<EmbeddedFile> folder_with(std::string_view path, std::string_view bytes) {
  std::vector<EmbeddedFile> files(embedded_migration_files().begin(), embedded_migration_files().end());
  for (auto& f : files) {
    if (f.path == path) f.bytes = bytes;
  }
  return files;
}

std::string checksum_of(std::string_view bytes) {
  return platform::encoding::hex_encode(platform::crypto::sha256(platform::as_bytes(bytes)));
}

TEST(SchemaMigrations, ManifestFaultsStopTheLoad) {
  const std::string first_sum = checksum_of(embedded_migration_files()[1].bytes);
  struct Case {
    const char* name;
    std::string manifest;
    std::string error;
  };
  auto entry = [&](int version, std::string name, std::string file, std::string sum) {
    return "{\"version\": " + std::to_string(version) + ", \"name\": \"" + name + "\", \"file\": \"" + file +
           "\", \"checksum\": \"" + sum + "\"}";
  };
  std::string upper = first_sum;
  for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  const Case cases[] = {
      {"not an array", "{}", "invalid migration manifest"},
      {"gap",
       "[" + entry(14, "wide_records", "0001_wide_records.sql", first_sum) + "," +
           entry(16, "x", "0001_wide_records.sql", first_sum) + "]",
       "invalid schema version: expected 15, got 16"},
      {"empty name", "[" + entry(14, "", "0001_wide_records.sql", first_sum) + "]", "invalid migration name"},
      {"missing file", "[" + entry(14, "x", "nope.sql", first_sum) + "]", "invalid migration file"},
      {"checksum", "[" + entry(14, "x", "0001_wide_records.sql", std::string(64, '0')) + "]",
       "invalid migration checksum"},
      {"upper-case checksum", "[" + entry(14, "x", "0001_wide_records.sql", upper) + "]", "ok"},
  };
  for (const auto& c : cases) {
    auto loaded = load_migration_manifest(folder_with("manifest.json", c.manifest));
    EXPECT_EQ(loaded ? std::string("ok") : loaded.error().message(), c.error) << c.name;
  }
  std::string edited = std::string(embedded_migration_files()[1].bytes) + " ";
  auto changed = load_migration_manifest(folder_with("0001_wide_records.sql", edited));
  ASSERT_FALSE(changed.has_value());
  EXPECT_EQ(changed.error().message(), "invalid migration checksum");
}

TEST(SchemaMigrations, FailedStepLeavesThePreviousVersion) {
  TempFolder dir;
  auto c = open_plain(dir / "db.sqlite3");
  auto steps = load_migration_manifest().value();
  std::vector<LoadedMigration> to_39(steps.begin(), steps.begin() + 26);
  ASSERT_TRUE(run_schema_migrations(c, 0, to_39));
  ASSERT_EQ(read_schema_version(c).value_or(0), 39u);
  steps[26].sql += "\nCREATE TABLE broken (;";
  auto failed = run_schema_migrations(c, 39, steps);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().kind(), ModelError::Kind::StorageFailed);
  c = Connection();  // closing rolls the open step back
  auto reopened = open_plain(dir / "db.sqlite3");
  EXPECT_EQ(read_schema_version(reopened).value_or(0), 39u);
  EXPECT_EQ(scalar(reopened, "SELECT COUNT(*) FROM sqlite_schema WHERE name = 'sync_outbox_unacked_table_idx'"), 0);
  ASSERT_TRUE(run_schema_migrations(reopened, 39, load_migration_manifest().value()));
  EXPECT_EQ(read_schema_version(reopened).value_or(0), 62u);
}

TEST(SchemaMigrations, OldRowsAreCarriedThroughTheSteps) {
  TempFolder dir;
  auto c = open_plain(dir / "old.sqlite3");
  ASSERT_TRUE(run_schema_migrations(c, 0, {}));  // the baseline steps only
  ASSERT_EQ(read_schema_version(c).value_or(0), 13u);
  ASSERT_TRUE(c.exec(
      "INSERT INTO commits (id, project_id, parent_id, actor_id, message, changed_object_ids_json, created_at_utc_ms, "
      "schema_version, source_json) VALUES ('c1', 'local', NULL, 'a', 'm', '[]', 1, 13, '\"desktop\"');"
      "INSERT INTO local_tables VALUES ('t1', 'local', 'T', 1, 1);"
      "INSERT INTO local_records VALUES ('r1', 't1', 0, 1, 1);"
      "INSERT INTO local_cells VALUES ('t1', 'r1', 'f1', '{\"Text\":\"hello\"}', 1), "
      "('t1', 'r1', 'f2', '{\"Number\":2.5}', 1);"));
  ASSERT_TRUE(run_schema_migrations(c, 13, load_migration_manifest().value()));
  auto text = [&](const std::string& sql) { return c.query_optional_text(sql).value().value_or("<null>"); };
  std::string workspace = text("SELECT id FROM workspaces");
  EXPECT_TRUE(workspace.starts_with("ws_"));
  EXPECT_EQ(text("SELECT workspace_id FROM commits"), workspace);
  EXPECT_EQ(text("SELECT workspace_id FROM local_tables"), workspace);
  EXPECT_EQ(text("SELECT json(fields) FROM local_record_data"), R"({"f1":"hello","f2":2.5})");
  EXPECT_EQ(text("SELECT length(short_id) FROM commits"), "7");
  EXPECT_EQ(text("SELECT durability_tier FROM commit_list_metadata"), "minor");  // a legacy commit changes nothing
  EXPECT_EQ(text("SELECT table_id FROM commit_table_scope"), "legacy");
  // The cell is in the search index built by the later steps.
  EXPECT_EQ(scalar(c, "SELECT COUNT(*) FROM local_search_cells_fts WHERE local_search_cells_fts MATCH 'hel'"), 1);
}

TEST(SchemaMigrations, VersionTooNewIsRefused) {
  TempFolder dir;
  auto c = open_plain(dir / "new.sqlite3");
  auto r = run_schema_migrations(c, 63, load_migration_manifest().value());
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), ModelError(ModelError::SchemaTooNew{63, 62}));
}

}  // namespace
}  // namespace korvell::storage
