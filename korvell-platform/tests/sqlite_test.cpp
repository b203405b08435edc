#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <limits>

#include "files/read_file.hpp"
#include "files_temp_folder.hpp"
#include "sqlite/database.hpp"
#include "sqlite/transaction.hpp"

namespace korvell::platform::sqlite {
namespace {

class SqliteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = Database::open(dir / "test.db");
    ASSERT_TRUE(opened.has_value()) << opened.error().message;
    db.emplace(std::move(*opened));
    ASSERT_TRUE(db->execute("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT UNIQUE, score REAL, data BLOB)"));
  }

  std::int64_t count_rows() {
    auto stmt = db->prepare("SELECT count(*) FROM t");
    EXPECT_TRUE(stmt && stmt->step().value_or(false));
    return stmt->column_int64(0);
  }

  test_support::TempFolder dir;
  std::optional<Database> db;
};

TEST_F(SqliteTest, BindsAndReadsEveryType) {
  auto insert = db->prepare("INSERT INTO t (id, name, score, data) VALUES (?1, ?2, ?3, ?4)");
  ASSERT_TRUE(insert.has_value());
  const Bytes blob{0x00, 0xff, 0x10};
  const std::string text_with_nul("a\0b", 3);
  struct Row { std::int64_t id; std::optional<std::string> name; double score; std::optional<Bytes> data; };
  const Row rows[] = {
      {1, "plain", 1.5, blob},
      {2, "", -0.25, Bytes{}},                           // empty text and blob are not NULL
      {3, std::nullopt, 0.0, std::nullopt},
      {std::numeric_limits<std::int64_t>::min(), text_with_nul, 1e300, blob},
  };
  for (const auto& r : rows) {
    ASSERT_TRUE(insert->bind_int64(1, r.id));
    ASSERT_TRUE(r.name ? insert->bind_text(2, *r.name) : insert->bind_null(2));
    ASSERT_TRUE(insert->bind_double(3, r.score));
    ASSERT_TRUE(r.data ? insert->bind_blob(4, *r.data) : insert->bind_null(4));
    ASSERT_TRUE(insert->run());
    EXPECT_EQ(db->last_insert_rowid(), r.id);
    EXPECT_EQ(db->changes(), 1);
    insert->reset();
  }

  auto select = db->prepare("SELECT id, name, score, data FROM t WHERE id = :id");
  ASSERT_TRUE(select.has_value());
  ASSERT_EQ(select->parameter_index(":id"), 1);
  EXPECT_EQ(select->parameter_index(":missing"), 0);
  for (const auto& r : rows) {
    select->reset();
    ASSERT_TRUE(select->bind_int64(select->parameter_index(":id"), r.id));
    ASSERT_TRUE(select->step().value());
    EXPECT_EQ(select->column_count(), 4);
    EXPECT_EQ(select->column_name(2), "score");
    EXPECT_EQ(select->column_type(0), ColumnType::integer);
    EXPECT_EQ(select->column_int64(0), r.id);
    if (r.name) {
      EXPECT_EQ(select->column_type(1), ColumnType::text);
      EXPECT_EQ(select->column_text(1), *r.name);
    } else {
      EXPECT_TRUE(select->column_is_null(1));
    }
    EXPECT_EQ(select->column_type(2), ColumnType::real);
    EXPECT_EQ(select->column_double(2), r.score);
    if (r.data) {
      EXPECT_EQ(select->column_type(3), ColumnType::blob);
      auto got = select->column_blob(3);
      EXPECT_EQ(Bytes(got.begin(), got.end()), *r.data);
    } else {
      EXPECT_TRUE(select->column_is_null(3));
    }
    EXPECT_FALSE(select->step().value());
  }
}

TEST_F(SqliteTest, ErrorsCarryCodesAndMessages) {
  auto syntax = db->prepare("SELEC 1");
  ASSERT_FALSE(syntax.has_value());
  EXPECT_EQ(syntax.error().code, SQLITE_ERROR);
  EXPECT_NE(syntax.error().message.find("syntax error"), std::string::npos);

  EXPECT_EQ(db->prepare("   ").error().code, SQLITE_MISUSE);
  EXPECT_EQ(db->execute("INSERT INTO missing VALUES (1)").error().code, SQLITE_ERROR);

  auto insert = db->prepare("INSERT INTO t (name) VALUES (?)");
  ASSERT_TRUE(insert->bind_text(1, "same"));
  ASSERT_TRUE(insert->run());
  insert->reset();
  auto dup = insert->run();
  ASSERT_FALSE(dup.has_value());
  EXPECT_EQ(dup.error().code, SQLITE_CONSTRAINT);
  EXPECT_EQ(dup.error().extended_code, SQLITE_CONSTRAINT_UNIQUE);
  // The statement stays usable after the failure.
  ASSERT_TRUE(insert->bind_text(1, "other"));
  EXPECT_TRUE(insert->run());
  insert->reset();
  EXPECT_EQ(insert->bind_int64(5, 1).error().code, SQLITE_RANGE);

  auto missing = Database::open(dir / "absent.db", OpenMode::read_write);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().code, SQLITE_CANTOPEN);
}

TEST_F(SqliteTest, ReadOnlyConnectionRefusesWrites) {
  auto ro = Database::open(dir / "test.db", OpenMode::read_only);
  ASSERT_TRUE(ro.has_value());
  EXPECT_EQ(ro->execute("INSERT INTO t (name) VALUES ('x')").error().code, SQLITE_READONLY);
}

TEST_F(SqliteTest, TransactionCommitsOrRollsBack) {
  {
    auto tx = Transaction::begin(*db, TransactionMode::immediate);
    ASSERT_TRUE(tx.has_value());
    EXPECT_TRUE(db->in_transaction());
    ASSERT_TRUE(db->execute("INSERT INTO t (name) VALUES ('kept')"));
    ASSERT_TRUE(tx->commit());
    EXPECT_FALSE(db->in_transaction());
    EXPECT_FALSE(tx->commit().has_value());  // a second commit is not a silent success
  }
  EXPECT_EQ(count_rows(), 1);
  {
    auto tx = Transaction::begin(*db);
    ASSERT_TRUE(db->execute("INSERT INTO t (name) VALUES ('dropped')"));
    Transaction moved = std::move(*tx);
    // A nested BEGIN is refused while one is open.
    EXPECT_FALSE(Transaction::begin(*db).has_value());
  }  // destroyed without commit
  EXPECT_FALSE(db->in_transaction());
  EXPECT_EQ(count_rows(), 1);
  {
    auto tx = Transaction::begin(*db, TransactionMode::exclusive);
    ASSERT_TRUE(db->execute("INSERT INTO t (name) VALUES ('undone')"));
    ASSERT_TRUE(tx->rollback());
    EXPECT_FALSE(tx->commit().has_value());
  }
  EXPECT_EQ(count_rows(), 1);
}

TEST_F(SqliteTest, KeyedDatabaseIsNotPlainSqlite) {
  const auto path = dir / "enc.db";
  const Bytes key(kRawKeySize, 0x5a);
  {
    auto enc = Database::open(path);
    ASSERT_TRUE(enc.has_value());
    EXPECT_EQ(enc->key(Bytes(16, 1)).error().code, SQLITE_MISUSE);
    ASSERT_TRUE(enc->key(key));
    ASSERT_TRUE(enc->execute("CREATE TABLE s (v TEXT); INSERT INTO s VALUES ('hidden words');"));
  }
  auto raw = files::read_text_file(path, 1 << 20).value();
  EXPECT_EQ(raw.find("SQLite format 3"), std::string::npos);
  EXPECT_EQ(raw.find("hidden words"), std::string::npos);

  // Without a key the file reads as "not a database".
  auto plain = Database::open(path);
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(plain->execute("SELECT * FROM s").error().code, SQLITE_NOTADB);
}

}  // namespace
}  // namespace korvell::platform::sqlite
