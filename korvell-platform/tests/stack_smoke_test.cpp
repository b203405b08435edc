// Proves the chosen libraries are the ones we expect and that the facilities
// the storage layer relies on are compiled in: the encrypted database with raw
// keys, FTS5 tokenizers and vocabulary tables, JSONB, dbstat, math functions,
// export of a plain database into an encrypted one, BLAKE3, SHA-256 and zstd.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <ctime>
#include <string>

#include "compression/zstd_codec.hpp"
#include "crypto/blake3_hash.hpp"
#include "crypto/sha256.hpp"
#include "encoding/hex.hpp"
#include "files_temp_folder.hpp"
#include "sqlite/database.hpp"
#include "time/clock.hpp"

namespace korvell::platform {
namespace {

using sqlite::Database;
using sqlite::SqliteError;

// The single text value of a one-row, one-column query.
std::string query_text(Database& db, std::string_view sql) {
  auto stmt = db.prepare(sql);
  if (!stmt) {
    ADD_FAILURE() << sql << ": " << stmt.error().message;
    return {};
  }
  auto row = stmt->step();
  if (!row || !*row) {
    ADD_FAILURE() << sql << ": no row";
    return {};
  }
  return std::string(stmt->column_text(0));
}

std::vector<std::string> query_column(Database& db, std::string_view sql) {
  std::vector<std::string> out;
  auto stmt = db.prepare(sql);
  EXPECT_TRUE(stmt.has_value()) << sql << ": " << stmt.error().message;
  if (!stmt) return out;
  while (stmt->step().value_or(false)) out.emplace_back(stmt->column_text(0));
  return out;
}

Database open_db(const std::filesystem::path& path) {
  auto db = Database::open(path);
  EXPECT_TRUE(db.has_value()) << db.error().message;
  return std::move(*db);
}

class StackSmoke : public ::testing::Test {
 protected:
  test_support::TempFolder dir;
  const Bytes key = Bytes(32, 0x11);
  const Bytes wrong_key = Bytes(32, 0x22);
};

TEST_F(StackSmoke, EncryptedDatabaseRefusesTheWrongKeyQuietly) {
  const auto path = dir / "workspace.db";
  {
    Database db = open_db(path);
    ASSERT_TRUE(db.key(key));
    ASSERT_TRUE(db.execute("CREATE TABLE records (id TEXT PRIMARY KEY); INSERT INTO records VALUES ('r1');"));
    EXPECT_EQ(query_text(db, "PRAGMA cipher_version").rfind("4.6.1", 0), 0u);
  }
  {
    Database db = open_db(path);
    ::testing::internal::CaptureStderr();
    auto refused = db.key(wrong_key);
    auto again = db.execute("SELECT count(*) FROM sqlite_master");
    std::string printed = ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().code, SQLITE_NOTADB);
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error().code, SQLITE_NOTADB);
    EXPECT_EQ(printed, "");
  }
  {
    Database db = open_db(path);
    ASSERT_TRUE(db.key(key));
    EXPECT_EQ(query_text(db, "SELECT id FROM records"), "r1");
  }
}

TEST_F(StackSmoke, Fts5TokenizersAndVocabulary) {
  Database db = open_db(dir / "fts.db");
  ASSERT_TRUE(db.key(key));
  ASSERT_TRUE(db.execute(
      "CREATE VIRTUAL TABLE tri USING fts5(body, tokenize = 'trigram');"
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

TEST_F(StackSmoke, JsonbDbstatAndMath) {
  Database db = open_db(dir / "misc.db");
  ASSERT_TRUE(db.key(key));
  EXPECT_EQ(query_text(db, R"(SELECT json(jsonb_set('{"a":1}', '$.b', 2)))"), R"({"a":1,"b":2})");
  EXPECT_EQ(query_text(db, R"(SELECT json(jsonb_remove(jsonb('{"a":1,"b":[1,2]}'), '$.a')))"), R"({"b":[1,2]})");
  EXPECT_EQ(query_text(db, R"(SELECT '{"a":{"b":"x"}}' ->> '$.a.b')"), "x");
  EXPECT_EQ(query_text(db, R"(SELECT jsonb('{"a":1}') ->> 'a')"), "1");

  ASSERT_TRUE(db.execute("CREATE TABLE t (v TEXT); INSERT INTO t VALUES ('x');"));
  EXPECT_EQ(query_text(db, "SELECT count(*) > 0 FROM dbstat WHERE name = 't'"), "1");

  EXPECT_EQ(query_text(db, "SELECT sqrt(16)"), "4.0");
  EXPECT_EQ(query_text(db, "SELECT log10(1000)"), "3.0");
  EXPECT_EQ(query_text(db, "SELECT floor(2.5) + ceil(0.2)"), "3.0");
}

TEST_F(StackSmoke, ExportsAPlainDatabaseIntoAnEncryptedOne) {
  const auto plain_path = dir / "plain.db";
  const auto encrypted_path = dir / "encrypted.db";
  Database plain = open_db(plain_path);
  ASSERT_TRUE(plain.execute("CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('exported');"));
  // Path and key travel as bound values, never spliced into the SQL.
  auto attach = plain.prepare("ATTACH DATABASE ?1 AS enc KEY ?2");
  ASSERT_TRUE(attach.has_value()) << attach.error().message;
  ASSERT_TRUE(attach->bind_text(1, encrypted_path.string()));
  ASSERT_TRUE(attach->bind_text(2, "x'" + encoding::hex_encode(key) + "'"));
  ASSERT_TRUE(attach->run());
  ASSERT_TRUE(plain.execute("SELECT sqlcipher_export('enc'); DETACH DATABASE enc;"));

  Database encrypted = open_db(encrypted_path);
  ASSERT_TRUE(encrypted.key(key));
  EXPECT_EQ(query_text(encrypted, "SELECT body FROM notes"), "exported");
  Database wrong = open_db(encrypted_path);
  EXPECT_EQ(wrong.key(wrong_key).error().code, SQLITE_NOTADB);
}

TEST(StackSmokeHashes, KnownDigestsAndZstdRoundTrip) {
  EXPECT_EQ(encoding::hex_encode(crypto::blake3(as_bytes("abc"))),
            "6437b3ac38465133ffb63b75273a8db548c558465d79db03fd359c6cd5bd9d85");
  EXPECT_EQ(encoding::hex_encode(crypto::blake3({})),
            "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262");
  EXPECT_EQ(encoding::hex_encode(crypto::sha256(as_bytes("abc"))),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  const std::string text(10000, 'k');
  auto packed = compression::zstd_compress(as_bytes(text), 3);
  ASSERT_TRUE(packed.has_value());
  EXPECT_LT(packed->size(), text.size() / 10);
  EXPECT_EQ(as_text(compression::zstd_decompress(*packed, text.size()).value()), text);
}

TEST(StackSmokeClock, SystemClockInUtcMilliseconds) {
  const std::int64_t before = static_cast<std::int64_t>(std::time(nullptr)) * 1000;
  const std::int64_t now = time::now_utc_ms();
  const std::int64_t after = static_cast<std::int64_t>(std::time(nullptr)) * 1000 + 1000;
  EXPECT_GE(now, before);
  EXPECT_LT(now, after);
}

}  // namespace
}  // namespace korvell::platform
