// Proves the SQLCipher build has what the workspace database relies on: raw
// keys and a quiet refusal of the wrong one, FTS5 tokenizers and vocabulary
// tables, JSONB, dbstat, math functions, and export of a plain database into
// an encrypted one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage/database/keys/database_key.hpp"
#include "storage/database/sqlite/connection.hpp"
#include "store_fixtures.hpp"
#include "temp_folder.hpp"

namespace korvell::storage {
namespace {

using testing::test_key;

std::string query_text(Connection& db, const std::string& sql) {
  auto v = db.query_optional_text(sql);
  if (!v || !v->has_value()) {
    ADD_FAILURE() << sql << ": " << db.last_error_message();
    return {};
  }
  return **v;
}

std::vector<std::string> query_column(Connection& db, const std::string& sql) {
  std::vector<std::string> out;
  auto stmt = db.prepare(sql);
  EXPECT_TRUE(stmt.has_value()) << sql << ": " << db.last_error_message();
  if (!stmt) return out;
  while (stmt->step().value_or(false)) out.push_back(stmt->column_text(0));
  return out;
}

Connection open_keyed(const std::filesystem::path& path, const DatabaseKey& key) {
  auto db = Connection::open(path);
  EXPECT_TRUE(db.has_value());
  if (!db) return {};
  EXPECT_TRUE(apply_database_key(*db, key));
  return std::move(*db);
}

class SqliteStackSmoke : public ::testing::Test {
 protected:
  testing::TempFolder dir;
  const DatabaseKey key = test_key(0x11);
  const DatabaseKey wrong_key = test_key(0x22);
};

TEST_F(SqliteStackSmoke, EncryptedDatabaseRefusesTheWrongKeyQuietly) {
  const auto path = dir / "workspace.db";
  {
    Connection db = open_keyed(path, key);
    ASSERT_TRUE(db.exec("CREATE TABLE records (id TEXT PRIMARY KEY); INSERT INTO records VALUES ('hidden r1');"));
    EXPECT_EQ(query_text(db, "PRAGMA cipher_version").rfind("4.6.1", 0), 0u);
  }
  const std::string raw = testing::read_file(path);
  EXPECT_EQ(raw.find("SQLite format 3"), std::string::npos);
  EXPECT_EQ(raw.find("hidden r1"), std::string::npos);
  {
    ::testing::internal::CaptureStderr();
    Connection db = open_keyed(path, wrong_key);
    auto refused = db.query_int64("SELECT count(*) FROM sqlite_master");
    auto again = db.exec("SELECT count(*) FROM records");
    const std::string printed = ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind(), ModelError::Kind::StorageFailed);
    EXPECT_NE(db.last_error_message().find("not a database"), std::string::npos);
    EXPECT_FALSE(again.has_value());
    EXPECT_EQ(printed, "");
  }
  {
    // Without a key the file is not a database either.
    auto plain = Connection::open(path, OpenOptions{.create = false});
    ASSERT_TRUE(plain.has_value());
    EXPECT_FALSE(plain->exec("SELECT * FROM records").has_value());
  }
  Connection db = open_keyed(path, key);
  EXPECT_EQ(query_text(db, "SELECT id FROM records"), "hidden r1");
}

TEST_F(SqliteStackSmoke, Fts5TokenizersAndVocabulary) {
  Connection db = open_keyed(dir / "fts.db", key);
  ASSERT_TRUE(
      db.exec("CREATE VIRTUAL TABLE tri USING fts5(body, tokenize = 'trigram');"
              "CREATE VIRTUAL TABLE words USING fts5(body, tokenize = 'unicode61 remove_diacritics 2');"
              "CREATE VIRTUAL TABLE words_vocab USING fts5vocab(words, 'row');"
              "INSERT INTO tri VALUES ('Quarterly revenue report'), ('Shipping schedule');"
              "INSERT INTO words VALUES ('Café Crème'), ('cafe au lait');"));
  EXPECT_EQ(query_column(db, "SELECT body FROM tri WHERE tri MATCH 'venu'"),
            std::vector<std::string>{"Quarterly revenue report"});
  EXPECT_EQ(query_column(db, "SELECT body FROM tri WHERE body LIKE '%hip%'"),
            std::vector<std::string>{"Shipping schedule"});
  EXPECT_EQ(query_column(db, "SELECT body FROM words WHERE words MATCH 'cafe' ORDER BY rowid"),
            (std::vector<std::string>{"Café Crème", "cafe au lait"}));
  EXPECT_EQ(query_text(db, "SELECT doc FROM words_vocab WHERE term = 'cafe'"), "2");
  EXPECT_EQ(query_column(db, "SELECT term FROM words_vocab ORDER BY term"),
            (std::vector<std::string>{"au", "cafe", "creme", "lait"}));
}

TEST_F(SqliteStackSmoke, JsonbDbstatAndMath) {
  Connection db = open_keyed(dir / "misc.db", key);
  struct Case {
    const char* sql;
    const char* expected;
  };
  const Case cases[] = {
      {R"(SELECT json(jsonb_set('{"a":1}', '$.b', 2)))", R"({"a":1,"b":2})"},
      {R"(SELECT json(jsonb_remove(jsonb('{"a":1,"b":[1,2]}'), '$.a')))", R"({"b":[1,2]})"},
      {R"(SELECT '{"a":{"b":"x"}}' ->> '$.a.b')", "x"},
      {R"(SELECT jsonb('{"a":1}') ->> 'a')", "1"},
      {"SELECT sqrt(16)", "4.0"},
      {"SELECT log10(1000)", "3.0"},
      {"SELECT floor(2.5) + ceil(0.2)", "3.0"},
  };
  for (const auto& c : cases) EXPECT_EQ(query_text(db, c.sql), c.expected) << c.sql;

  ASSERT_TRUE(db.exec("CREATE TABLE t (v TEXT); INSERT INTO t VALUES ('x');"));
  EXPECT_EQ(db.query_int64("SELECT count(*) > 0 FROM dbstat WHERE name = 't'").value_or(0), 1);
}

TEST_F(SqliteStackSmoke, ExportsAPlainDatabaseIntoAnEncryptedOne) {
  const auto encrypted_path = dir / "encrypted.db";
  auto plain = Connection::open(dir / "plain.db");
  ASSERT_TRUE(plain.has_value());
  ASSERT_TRUE(plain->exec("CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('exported');"));
  // Path and key travel as bound values, never spliced into the SQL.
  auto attach = plain->prepare("ATTACH DATABASE ?1 AS enc KEY ?2");
  ASSERT_TRUE(attach.has_value()) << plain->last_error_message();
  WipedString key_value("x'" + hex_encode_32(key) + "'");
  ASSERT_TRUE(attach->bind(1, std::string_view(encrypted_path.native())));
  ASSERT_TRUE(attach->bind(2, std::string_view(key_value.text())));
  ASSERT_TRUE(attach->run()) << plain->last_error_message();
  ASSERT_TRUE(plain->exec("SELECT sqlcipher_export('enc'); DETACH DATABASE enc;"));

  Connection encrypted = open_keyed(encrypted_path, key);
  EXPECT_EQ(query_text(encrypted, "SELECT body FROM notes"), "exported");
  ::testing::internal::CaptureStderr();
  Connection wrong = open_keyed(encrypted_path, wrong_key);
  EXPECT_FALSE(wrong.query_int64("SELECT count(*) FROM notes").has_value());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace korvell::storage
