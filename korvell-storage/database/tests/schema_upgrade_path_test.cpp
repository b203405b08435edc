// Older workspace databases brought to the current schema step by step: the
// search indexes and run queue guards of the versions in between, and what
// the last version holds once they are upgraded.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "storage/database/migrations/schema_migrations.hpp"
#include "storage/database/sqlite/connection.hpp"
#include "temp_folder.hpp"

namespace korvell::storage {
namespace {

using testing::read_file;
using testing::TempFolder;

constexpr std::uint32_t kLatest = 62;

// One plain database file at a chosen version.
class Database {
 public:
  explicit Database(const std::filesystem::path& path) : c(Connection::open(path).value()) {}

  // Runs the built-in steps up to `to`.
  void migrate_to(std::uint32_t to) {
    auto steps = load_migration_manifest().value();
    std::erase_if(steps, [&](const LoadedMigration& s) { return s.version > to; });
    auto from = read_schema_version(c).value();
    auto r = run_schema_migrations(c, from, steps);
    ASSERT_TRUE(r.has_value()) << r.error().message() << " / " << c.last_error_message();
    ASSERT_EQ(read_schema_version(c).value_or(0), to);
  }

  // "ok", or the engine's message for a refused statement.
  std::string run(const std::string& sql) {
    auto r = c.exec(sql);
    return r ? "ok" : c.last_error_message();
  }

  // The first column of every row, joined by commas.
  std::string texts(const std::string& sql, const std::string& bound = "") {
    auto stmt = c.prepare(sql);
    EXPECT_TRUE(stmt.has_value()) << sql << ": " << c.last_error_message();
    if (!stmt) return "<failed>";
    if (sql.find("?1") != std::string::npos) {
      EXPECT_TRUE(stmt->bind(1, std::string_view(bound)));
    }
    std::string out;
    while (true) {
      auto row = stmt->step();
      EXPECT_TRUE(row.has_value()) << sql << ": " << c.last_error_message();
      if (!row || !*row) break;
      if (!out.empty()) out += ",";
      out += stmt->column_text(0);
    }
    return out;
  }

  std::int64_t count(const std::string& sql) { return c.query_int64(sql).value_or(-1); }

  // Every schema object with its definition, in a stable order.
  std::string schema() {
    return texts(
        "SELECT type || ' ' || name || ' ON ' || tbl_name || char(10) || coalesce(sql, '') || char(10) "
        "FROM sqlite_schema ORDER BY type, name");
  }

  Connection c;
};

std::string golden_schema_path() { return KORVELL_TEST_DATA_DIR "/workspace_schema_62.sql"; }

// On a mismatch the actual schema is written beside the test's temporary
// files, so that an intended change can be looked at and taken over.
void expect_recorded_schema(Database& db) {
  const std::string actual = db.schema();
  const std::string recorded = read_file(golden_schema_path());
  if (actual != recorded) {
    const auto out = std::filesystem::path(::testing::TempDir()) / "workspace_schema_62.actual.sql";
    std::ofstream(out, std::ios::binary | std::ios::trunc) << actual;
    ADD_FAILURE() << "schema differs from " << golden_schema_path() << "; actual written to " << out;
  }
}

TEST(SchemaUpgradePath, NewDatabaseHasTheRecordedSchema) {
  TempFolder dir;
  Database db(dir / "fresh.sqlite3");
  db.migrate_to(kLatest);
  expect_recorded_schema(db);
}

// A long text whose tail lies past the 2,048 characters that newer rules index.
std::string long_note() { return "Analytical engine " + std::string(2100, 'x') + " zebraquartz"; }

// A JSON array of more than 512 bytes, which newer rules leave out.
std::string large_tags() {
  std::string tags = "[\"marmalade\"";
  for (int i = 0; tags.size() <= 600; ++i) tags += ",\"tag" + std::to_string(1000 + i) + "\"";
  return tags + "]";
}

// Seeds a table of four records; the schema is that of any version from 23
// to 43 (wide records and workspaces, no search write marker yet).
void seed_people(Database& db) {
  ASSERT_EQ(db.run("INSERT INTO workspaces VALUES ('ws_a', 'A', NULL, 1);"
                   "INSERT INTO local_tables VALUES ('t1', 'ws_a', 'People', 1, 1);"
                   "INSERT INTO local_records VALUES ('r1', 't1', 0, 1, 1), ('r2', 't1', 1, 1, 1), "
                   "('r3', 't1', 2, 1, 1), ('r4', 't1', 3, 1, 1);"
                   "INSERT INTO local_record_data VALUES "
                   "('r1', 't1', jsonb('{\"f_name\":\"Ada Lovelace\",\"f_city\":\"London\",\"f_count\":4242,"
                   "\"f_ok\":true}'), 1),"
                   "('r2', 't1', jsonb_object('f_name', 'Grace Hopper', 'f_note', '" +
                   long_note() +
                   "', 'f_none', json('null')), 1),"
                   "('r3', 't1', jsonb_object('f_tags', json('" +
                   large_tags() +
                   "')), 1),"
                   "('r4', 't1', jsonb('{\"f_name\":\"Temporary row\"}'), 1);"),
            "ok");
}

// Renames r1, changes its number, removes r4 and adds r5 with a number, as
// the record writers of those versions did: without a search write marker.
void edit_people(Database& db) {
  ASSERT_EQ(db.run("UPDATE local_record_data SET fields = jsonb('{\"f_name\":\"Ada King\",\"f_city\":\"London\","
                   "\"f_count\":5151,\"f_ok\":true}'), updated_at_utc_ms = 2 WHERE record_id = 'r1';"
                   "DELETE FROM local_record_data WHERE record_id = 'r4';"
                   "DELETE FROM local_records WHERE id = 'r4';"
                   "INSERT INTO local_records VALUES ('r5', 't1', 4, 2, 2);"
                   "INSERT INTO local_record_data VALUES ('r5', 't1', jsonb('{\"f_count\":7777}'), 2);"),
            "ok");
}

// A substring query for a trigram index without positions: every trigram
// of the text.
std::string trigrams(const std::string& text) {
  std::string query;
  for (std::size_t i = 0; i + 3 <= text.size(); ++i) {
    if (!query.empty()) query += " AND ";
    query += "\"" + text.substr(i, 3) + "\"";
  }
  return query;
}

// The cells that the search index of the database's current version finds
// for a query, as record.field (or only record where the index holds one
// entry per record).
std::string hits(Database& db, std::uint32_t version, const std::string& query) {
  if (version >= 44) {
    return db.texts(
        "SELECT d.record_id || '.' || s.field_id FROM local_search_cells_fts f "
        "JOIN local_record_data d ON d.rowid = f.rowid / 1024 "
        "JOIN local_search_field_slots s ON s.table_id = d.table_id AND s.slot = f.rowid % 1024 "
        "WHERE local_search_cells_fts MATCH ?1 ORDER BY 1",
        trigrams(query));
  }
  if (version >= 42) {
    return db.texts(
        "SELECT d.record_id FROM local_search_fts f JOIN local_record_data d ON d.rowid = f.rowid "
        "WHERE local_search_fts MATCH ?1 ORDER BY 1",
        trigrams(query));
  }
  return db.texts(
      "SELECT t.record_id || '.' || t.field_id FROM local_search_text_fts f JOIN local_search_text t ON t.id = f.rowid "
      "WHERE local_search_text_fts MATCH ?1 ORDER BY 1",
      "\"" + query + "\"");
}

struct Expected {
  const char* query;
  const char* cells;
};

void expect_hits(Database& db, std::uint32_t version, std::initializer_list<Expected> expected, const char* when) {
  for (const auto& e : expected) {
    EXPECT_EQ(hits(db, version, e.query), e.cells) << "version " << version << ", " << when << ": " << e.query;
  }
  if (version >= 24 && version < 42) {
    // The external-content index equals its rows.
    EXPECT_EQ(db.run("INSERT INTO local_search_text_fts(local_search_text_fts, rank) VALUES ('integrity-check', 1)"),
              "ok")
        << "version " << version << ", " << when;
  }
}

TEST(SchemaUpgradePath, SearchIndexIsCarriedFromOlderVersions) {
  struct Case {
    std::uint32_t step;  // the database is seeded just before this step
    std::initializer_list<Expected> after_step;
    bool edit;  // whether the records are edited right after the step
    std::initializer_list<Expected> after_edit;
    bool keeps_unchanged_cells;  // an edit leaves the index rows of unchanged cells alone
  };
  const Case cases[] = {
      {24,
       {{"Lovelace", "r1.f_name"},
        {"London", "r1.f_city"},
        {"4242", ""},
        {"Temporary", "r4.f_name"},
        {"zebraquartz", "r2.f_note"},
        {"marmalade", ""}},
       true,
       {{"Lovelace", ""}, {"King", "r1.f_name"}, {"London", "r1.f_city"}, {"Temporary", ""}, {"7777", ""}},
       false},
      {37,
       {{"Lovelace", "r1.f_name"}, {"4242", ""}, {"Temporary", "r4.f_name"}},
       true,
       {{"Lovelace", ""},
        {"King", "r1.f_name"},
        {"London", "r1.f_city"},
        {"Temporary", ""},
        {"5151", ""},
        {"7777", ""}},
       true},
      {38,
       {{"Lovelace", "r1.f_name"}, {"4242", "r1.f_count"}, {"1", "r1.f_ok"}, {"marmalade", ""}},
       true,
       {{"Lovelace", ""},
        {"King", "r1.f_name"},
        {"4242", ""},
        {"5151", "r1.f_count"},
        {"Temporary", ""},
        {"7777", "r5.f_count"}},
       true},
      {42,
       {{"Lovelace", "r1"}, {"4242", "r1"}, {"Hopper", "r2"}, {"zebraquartz", "r2"}, {"Temporary", "r4"}},
       true,
       {{"Lovelace", ""},
        {"King", "r1"},
        {"4242", ""},
        {"5151", "r1"},
        {"London", "r1"},
        {"Temporary", ""},
        {"7777", "r5"}},
       false},
      {44,
       {{"Lovelace", "r1.f_name"},
        {"4242", "r1.f_count"},
        {"zebraquartz", "r2.f_note"},
        {"marmalade", "r3.f_tags"},
        {"Temporary", "r4.f_name"}},
       false,
       {},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("seeded before step " + std::to_string(c.step));
    TempFolder dir;
    Database db(dir / "old.sqlite3");
    db.migrate_to(c.step - 1);
    seed_people(db);
    db.migrate_to(c.step);
    expect_hits(db, c.step, c.after_step, "after the step");
    if (c.edit) {
      const std::string city_row = "SELECT id FROM local_search_text WHERE record_id = 'r1' AND field_id = 'f_city'";
      const std::int64_t city_before = c.step < 42 ? db.count(city_row) : 0;
      edit_people(db);
      expect_hits(db, c.step, c.after_edit, "after the edit");
      if (c.keeps_unchanged_cells) {
        EXPECT_EQ(db.count(city_row), city_before);
      }
    }

    db.migrate_to(kLatest);
    expect_recorded_schema(db);
    const std::string name = c.edit ? "King" : "Lovelace";
    const std::string gone = c.edit ? "Lovelace" : "King";
    const std::string count = c.edit ? "5151" : "4242";
    expect_hits(db, kLatest,
                {{name.c_str(), "r1.f_name"},
                 {gone.c_str(), ""},
                 {count.c_str(), "r1.f_count"},
                 {"London", "r1.f_city"},
                 {"Hopper", "r2.f_name"},
                 {"zebraquartz", "r2.f_note"},
                 {"marmalade", "r3.f_tags"},
                 {"Temporary", c.edit ? "" : "r4.f_name"},
                 {"7777", c.edit ? "r5.f_count" : ""}},
                "at the latest version");
    // Slots by field id, for fields that hold a value; the long note was
    // indexed whole and the large array at all, which the marks remember.
    EXPECT_EQ(db.texts("SELECT field_id || '=' || slot FROM local_search_field_slots ORDER BY slot"),
              "f_city=0,f_count=1,f_name=2,f_note=3,f_ok=4,f_tags=5");
    auto marked = [&](const std::string& marks) {
      return db.texts("SELECT d.record_id || '.' || s.field_id FROM " + marks +
                      " m JOIN local_record_data d ON d.rowid = m.id / 1024 "
                      "JOIN local_search_field_slots s ON s.table_id = d.table_id AND s.slot = m.id % 1024");
    };
    EXPECT_EQ(marked("local_search_uncapped"), "r2.f_note");
    EXPECT_EQ(marked("local_search_unskipped"), "r3.f_tags");
    // Every entry goes when its record goes: the delete trigger re-derives
    // exactly the text each one was indexed with.
    ASSERT_EQ(db.run("DELETE FROM local_record_data"), "ok");
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM local_search_cells_vocab"), 0);
    EXPECT_EQ(db.count("SELECT (SELECT COUNT(*) FROM local_search_uncapped) + "
                       "(SELECT COUNT(*) FROM local_search_unskipped)"),
              0);
  }
}

TEST(SchemaUpgradePath, RepairedColumnsFillOldRows) {
  struct Case {
    std::uint32_t seeded_at;
    std::string seed;
    std::string read;
    std::string expected;
  };
  const Case cases[] = {
      {31,
       "INSERT INTO workspaces VALUES ('ws_a', 'A', NULL, 1);"
       "INSERT INTO local_tables VALUES ('t1', 'ws_a', 'T', 1, 1);"
       "INSERT INTO cloud_list_import_mirrors VALUES ('run1', 'job1', 'intent1', 'ws_a', 't1', 'prov', 'search', 'fp_" +
           std::string(64, 'a') + "', '[]', 'f1', '{}', 0, 1, 1);",
       "SELECT subject_id FROM cloud_list_import_mirrors", "legacy_unbound"},
      {50,
       "INSERT INTO agent_approval_requests VALUES ('ap1', 'ws_a', NULL, 'agent', 'tool', 'write', 's', 'pending', "
       "NULL, 1, NULL);",
       "SELECT kind || ':' || coalesce(preview_fingerprint, 'none') FROM agent_approval_requests",
       "agent_request:none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("seeded at " + std::to_string(c.seeded_at));
    TempFolder dir;
    Database db(dir / "old.sqlite3");
    db.migrate_to(c.seeded_at);
    ASSERT_EQ(db.run(c.seed), "ok");
    db.migrate_to(kLatest);
    EXPECT_EQ(db.texts(c.read), c.expected);
    expect_recorded_schema(db);
  }
}

TEST(SchemaUpgradePath, RunQueueGuardsFromTheirFirstVersion) {
  TempFolder dir;
  Database db(dir / "runs.sqlite3");
  db.migrate_to(24);
  ASSERT_EQ(db.run("INSERT INTO workspaces VALUES ('ws_a', 'A', NULL, 1), ('ws_b', 'B', NULL, 1);"
                   "INSERT INTO local_tables VALUES ('t1', 'ws_a', 'T1', 1, 1), ('t2', 'ws_a', 'T2', 1, 1);"
                   "INSERT INTO local_fields VALUES ('f1', 't1', 'k1', 'F1', '\"text\"', NULL, 0, 1, 1);"
                   "INSERT INTO local_records VALUES ('r1', 't1', 0, 1, 1), ('r2', 't1', 1, 1, 1), "
                   "('r9', 't2', 0, 1, 1);"),
            "ok");
  db.migrate_to(25);
  const std::string run_row =
      "INSERT INTO run_job_queue VALUES ('{}', '{}', 't1', 'f1', 'req', 'snap', '{}', {}, {}, "
      "{}, {}, 2, 'planned', NULL, 10, 10, NULL)";
  auto new_run = [&](const char* id, const char* workspace, const char* mode, const char* first, const char* start,
                     const char* end, int force) {
    std::string sql = run_row;
    for (std::string part : {std::string(id), std::string(workspace), std::string(mode), std::string(first),
                             std::string(start), std::string(end), std::to_string(force)}) {
      sql.replace(sql.find("{}"), 2, part);
    }
    return sql;
  };
  ASSERT_EQ(db.run(new_run("run_all", "ws_a", "all", "NULL", "NULL", "NULL", 1) +
                   ";INSERT INTO run_job_queue_items VALUES ('run_all', 0, 'r1', 'in1', 0, 'queued', 10, 10), "
                   "('run_all', 1, 'r2', 'in2', 0, 'queued', 10, 10)"),
            "ok");

  struct Case {
    std::string sql;
    std::string outcome;  // "ok" or a part of the refusal
  };
  const Case at_first_version[] = {
      {new_run("run_first_forced", "ws_a", "first", "5", "NULL", "NULL", 1), "CHECK constraint failed"},
      {new_run("run_range_forced", "ws_a", "range", "NULL", "1", "2", 1), "CHECK constraint failed"},
      {new_run("run_first", "ws_a", "first", "5", "NULL", "NULL", 0), "ok"},
      {new_run("run_bad_shape", "ws_a", "range", "NULL", "3", "2", 0), "CHECK constraint failed"},
      {new_run("run_other_ws", "ws_b", "all", "NULL", "NULL", "NULL", 0), "run table tenant mismatch"},
      {"UPDATE run_job_queue SET force = 0 WHERE run_id = 'run_all'", "run identity is immutable"},
      {"UPDATE run_job_queue SET status = 'succeeded', finished_at_utc_ms = 11 WHERE run_id = 'run_all'",
       "invalid run status transition"},
      {"INSERT INTO run_job_queue_items VALUES ('run_all', 2, 'r9', 'in9', 0, 'queued', 10, 10)",
       "run item record table mismatch"},
      {"UPDATE run_job_queue_items SET ordinal = 5 WHERE record_id = 'r1'", "run item identity is immutable"},
      {"DELETE FROM run_job_queue_items WHERE record_id = 'r1'", "run snapshot is immutable"},
      {"UPDATE run_job_queue_items SET status = 'succeeded', attempt_generation = 1 WHERE record_id = 'r1'",
       "invalid run item status transition"},
      {"UPDATE run_job_queue SET status = 'running' WHERE run_id = 'run_all'", "ok"},
      {"UPDATE run_job_queue_items SET status = 'dispatched', attempt_generation = 1 WHERE record_id = 'r1'", "ok"},
  };
  const Case at_latest_version[] = {
      {new_run("run_first_forced", "ws_a", "first", "5", "NULL", "NULL", 1), "ok"},
      {new_run("run_other_ws", "ws_b", "all", "NULL", "NULL", "NULL", 0), "run table tenant mismatch"},
      {"UPDATE run_job_queue SET status = 'planned' WHERE run_id = 'run_all'", "invalid run status transition"},
      {"DELETE FROM run_job_queue_items WHERE record_id = 'r2'", "run snapshot is immutable"},
      {"UPDATE run_job_queue_items SET status = 'queued' WHERE record_id = 'r1'", "invalid run item status transition"},
  };
  auto check = [&](const auto& cases, const char* when) {
    for (const auto& c : cases) {
      std::string result = db.run(c.sql);
      if (c.outcome == "ok") {
        EXPECT_EQ(result, "ok") << when << ": " << c.sql;
      } else {
        EXPECT_NE(result.find(c.outcome), std::string::npos) << when << ": " << c.sql << " -> " << result;
      }
    }
  };
  check(at_first_version, "first version");

  db.migrate_to(kLatest);
  EXPECT_EQ(db.texts("SELECT run_id || ':' || status || ':' || force FROM run_job_queue ORDER BY run_id"),
            "run_all:running:1,run_first:planned:0");
  EXPECT_EQ(db.texts("SELECT record_id || ':' || status || ':' || attempt_generation FROM run_job_queue_items "
                     "ORDER BY ordinal"),
            "r1:dispatched:1,r2:queued:0");
  check(at_latest_version, "latest version");
}

}  // namespace
}  // namespace korvell::storage
