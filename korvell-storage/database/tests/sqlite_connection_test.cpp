#include "storage/database/sqlite/connection.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <limits>
#include <optional>

#include "temp_folder.hpp"

namespace korvell::storage {
namespace {

using Bytes = std::vector<std::uint8_t>;

class SqliteConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = Connection::open(dir / "test.db");
    ASSERT_TRUE(opened.has_value());
    db = std::move(*opened);
    ASSERT_TRUE(db.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT UNIQUE, score REAL, data BLOB)"));
  }

  std::int64_t count_rows() { return db.query_int64("SELECT count(*) FROM t").value_or(-1); }

  testing::TempFolder dir;
  Connection db;
};

TEST_F(SqliteConnectionTest, BindsAndReadsEveryType) {
  auto insert = db.prepare("INSERT INTO t (id, name, score, data) VALUES (?1, ?2, ?3, ?4)");
  ASSERT_TRUE(insert.has_value());
  const Bytes blob{0x00, 0xff, 0x10};
  const std::string text_with_nul("a\0b", 3);
  struct Row {
    std::int64_t id;
    std::optional<std::string_view> name;
    double score;
    std::optional<Bytes> data;
  };
  const Row rows[] = {
      {1, "plain", 1.5, blob},
      // Empty text (even a view without storage) and an empty blob are not NULL.
      {2, std::string_view(), -0.25, Bytes{}},
      {3, std::nullopt, 0.0, std::nullopt},
      {std::numeric_limits<std::int64_t>::min(), text_with_nul, 1e300, blob},
  };
  for (const auto& r : rows) {
    ASSERT_TRUE(insert->bind(1, r.id));
    ASSERT_TRUE(r.name ? insert->bind(2, *r.name) : insert->bind_null(2));
    ASSERT_TRUE(insert->bind_double(3, r.score));
    ASSERT_TRUE(r.data ? insert->bind_blob(4, *r.data) : insert->bind_null(4));
    ASSERT_TRUE(insert->run());
    EXPECT_EQ(db.last_insert_rowid(), r.id);
    EXPECT_EQ(db.changes(), 1);
    insert->reset();
  }

  auto select = db.prepare("SELECT id, name, score, data FROM t WHERE id = :id");
  ASSERT_TRUE(select.has_value());
  ASSERT_EQ(select->parameter_index(":id"), 1);
  EXPECT_EQ(select->parameter_index(":missing"), 0);
  EXPECT_EQ(select->column_count(), 4);
  EXPECT_EQ(select->column_name(2), "score");
  for (const auto& r : rows) {
    select->reset();
    ASSERT_TRUE(select->bind(select->parameter_index(":id"), r.id));
    ASSERT_TRUE(select->step().value());
    EXPECT_EQ(select->column_type(0), SQLITE_INTEGER);
    EXPECT_EQ(select->column_int64(0), r.id);
    if (r.name) {
      EXPECT_EQ(select->column_type(1), SQLITE_TEXT);
      EXPECT_EQ(select->column_optional_text(1), std::optional<std::string>(std::string(*r.name)));
    } else {
      EXPECT_TRUE(select->is_null(1));
      EXPECT_EQ(select->column_optional_text(1), std::nullopt);
      EXPECT_EQ(select->column_text(1), "");
    }
    EXPECT_EQ(select->column_type(2), SQLITE_FLOAT);
    EXPECT_EQ(select->column_double(2), r.score);
    if (r.data) {
      EXPECT_EQ(select->column_type(3), SQLITE_BLOB);
      EXPECT_EQ(select->column_blob(3), *r.data);
    } else {
      EXPECT_TRUE(select->is_null(3));
    }
    EXPECT_FALSE(select->step().value());
  }
}

TEST_F(SqliteConnectionTest, FailuresAreStorageFailedAndLeaveStatementsUsable) {
  struct Case {
    const char* sql;
  };
  const Case refused[] = {{"SELEC 1"}, {"   "}, {"INSERT INTO missing VALUES (1)"}};
  for (const auto& c : refused) {
    auto r = db.exec(c.sql);
    auto p = db.prepare(c.sql);
    // A blank text runs as nothing but prepares to no statement.
    if (std::string_view(c.sql) != "   ") {
      ASSERT_FALSE(r.has_value()) << c.sql;
      EXPECT_EQ(r.error().kind(), ModelError::Kind::StorageFailed) << c.sql;
    }
    ASSERT_FALSE(p.has_value()) << c.sql;
    EXPECT_EQ(p.error().kind(), ModelError::Kind::StorageFailed) << c.sql;
  }
  EXPECT_NE(db.last_error_message().find("no such table"), std::string::npos);
  // A batch is run whole or refused, never cut short at a zero byte.
  EXPECT_FALSE(db.exec(std::string_view("INSERT INTO t (name) VALUES ('x');\0DROP TABLE t;", 48)).has_value());
  EXPECT_EQ(count_rows(), 0);
  // No row at all is a failure for the single-value reads that need one.
  EXPECT_FALSE(db.query_int64("SELECT 1 WHERE 0").has_value());
  EXPECT_EQ(db.query_optional_text("SELECT 'x' WHERE 0").value(), std::nullopt);

  auto insert = db.prepare("INSERT INTO t (name) VALUES (?)");
  ASSERT_TRUE(insert->bind(1, std::string_view("same")));
  ASSERT_TRUE(insert->run());
  insert->reset();
  ASSERT_TRUE(insert->bind(1, std::string_view("same")));
  auto dup = insert->run();
  ASSERT_FALSE(dup.has_value());
  EXPECT_TRUE(insert->failed_on_constraint());
  // The statement runs again after the failure.
  insert->reset();
  ASSERT_TRUE(insert->bind(1, std::string_view("other")));
  EXPECT_TRUE(insert->run());
  EXPECT_FALSE(insert->failed_on_constraint());
  EXPECT_FALSE(insert->bind(5, std::int64_t{1}).has_value());
  EXPECT_EQ(count_rows(), 2);

  EXPECT_FALSE(Connection::open(dir / "absent.db", OpenOptions{.create = false}).has_value());
  EXPECT_FALSE(Connection::open(std::string("bad\0name", 8)).has_value());
}

TEST_F(SqliteConnectionTest, ReadOnlyConnectionRefusesWrites) {
  auto ro = Connection::open(dir / "test.db", OpenOptions{.create = false, .read_only = true});
  ASSERT_TRUE(ro.has_value());
  EXPECT_FALSE(ro->exec("INSERT INTO t (name) VALUES ('x')").has_value());
  EXPECT_EQ(ro->query_int64("SELECT count(*) FROM t").value_or(-1), 0);
}

TEST_F(SqliteConnectionTest, CachedStatementsAreReusedAndNestedUsesGetTheirOwn) {
  const std::string sql = "SELECT ?1";
  sqlite3_stmt* first_handle = nullptr;
  sqlite3_stmt* nested_handle = nullptr;
  {
    auto outer = db.cached(sql);
    ASSERT_TRUE(outer.has_value());
    first_handle = (*outer)->handle();
    ASSERT_TRUE((*outer)->bind(1, std::int64_t{7}));
    ASSERT_TRUE((*outer)->step().value());
    auto nested = db.cached(sql);
    ASSERT_TRUE(nested.has_value());
    nested_handle = (*nested)->handle();
    EXPECT_NE(nested_handle, first_handle);
    ASSERT_TRUE((*nested)->bind(1, std::int64_t{8}));
    ASSERT_TRUE((*nested)->step().value());
    EXPECT_EQ((*nested)->column_int64(0), 8);
    EXPECT_EQ((*outer)->column_int64(0), 7);
  }
  // Returned reset, bindings cleared: a kept statement, ready to run.
  auto again = db.cached(sql);
  ASSERT_TRUE(again.has_value());
  EXPECT_TRUE((*again)->handle() == first_handle || (*again)->handle() == nested_handle);
  ASSERT_TRUE((*again)->step().value());
  EXPECT_TRUE((*again)->is_null(0));

  // More texts than the cache holds still run while every entry is lent out.
  std::vector<CachedStatement> lent;
  for (std::size_t i = 0; i < kStatementCacheSize + 3; ++i) {
    auto s = db.cached("SELECT " + std::to_string(i));
    ASSERT_TRUE(s.has_value()) << i;
    lent.push_back(std::move(*s));
  }
  for (std::size_t i = 0; i < lent.size(); ++i) {
    ASSERT_TRUE(lent[i]->step().value());
    EXPECT_EQ(lent[i]->column_int64(0), static_cast<std::int64_t>(i));
  }
}

TEST_F(SqliteConnectionTest, WriteTransactionCommitsRollsBackOrJoins) {
  {
    auto tx = WriteTransaction::begin(db);
    ASSERT_TRUE(tx.has_value());
    EXPECT_TRUE(tx->owns_transaction());
    EXPECT_TRUE(db.in_transaction());
    ASSERT_TRUE(db.exec("INSERT INTO t (name) VALUES ('kept')"));
    ASSERT_TRUE(tx->commit());
    EXPECT_FALSE(db.in_transaction());
    EXPECT_TRUE(tx->commit().has_value());  // already committed
  }
  EXPECT_EQ(count_rows(), 1);
  {
    auto tx = WriteTransaction::begin(db);
    ASSERT_TRUE(db.exec("INSERT INTO t (name) VALUES ('dropped')"));
    WriteTransaction moved = std::move(*tx);
    // Inside an open transaction a second one joins it and leaves the ending to the first.
    auto joined = WriteTransaction::begin(db);
    ASSERT_TRUE(joined.has_value());
    EXPECT_FALSE(joined->owns_transaction());
    ASSERT_TRUE(joined->commit());
    EXPECT_TRUE(db.in_transaction());
  }  // destroyed without commit
  EXPECT_FALSE(db.in_transaction());
  EXPECT_EQ(count_rows(), 1);
  {
    auto tx = WriteTransaction::begin(db);
    ASSERT_TRUE(db.exec("INSERT INTO t (name) VALUES ('undone')"));
    tx->rollback();
    EXPECT_FALSE(db.in_transaction());
    // Nothing was written: a commit now must not report success.
    auto late = tx->commit();
    ASSERT_FALSE(late.has_value());
    EXPECT_EQ(late.error().kind(), ModelError::Kind::StorageFailed);
  }
  EXPECT_EQ(count_rows(), 1);
}

TEST_F(SqliteConnectionTest, FailedCommitRollsBackAndIsNotRetriedAsSuccess) {
  ASSERT_TRUE(
      db.exec("CREATE TABLE parent (id INTEGER PRIMARY KEY);"
              "CREATE TABLE child (p INTEGER REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED);"
              "PRAGMA foreign_keys = ON;"));
  auto tx = WriteTransaction::begin(db);
  ASSERT_TRUE(tx.has_value());
  ASSERT_TRUE(db.exec("INSERT INTO t (name) VALUES ('a'); INSERT INTO child VALUES (99);"));
  EXPECT_FALSE(tx->commit().has_value());  // the deferred key check fails at COMMIT
  EXPECT_FALSE(db.in_transaction());
  EXPECT_FALSE(tx->commit().has_value());
  EXPECT_EQ(count_rows(), 0);
}

}  // namespace
}  // namespace korvell::storage
