#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "cloud_fixtures.hpp"
#include "storage/history/snapshots/chunk_payload.hpp"
#include "storage/history/snapshots/snapshot_chunk_store.hpp"
#include "storage/upkeep/history_retention.hpp"

namespace korvell::storage {
namespace {

using namespace testing;

constexpr std::int64_t kDay = 86400000;
// A Wednesday, 12:00 UTC.
constexpr std::int64_t kNow = 1'900'152'000'000;

class RetentionTest : public ::testing::Test {
 public:
  void SetUp() override {
    auto made = open_in_memory_workspace_store();
    ASSERT_TRUE(made.has_value()) << made.error().message();
    store.emplace(std::move(*made));
  }
  void sql(const std::string& text) {
    auto r = store->connection().exec(text);
    ASSERT_TRUE(r.has_value()) << text << ": " << store->connection().last_error_message();
  }
  void manifest(const std::string& id, std::int64_t at, const std::string& table = "t1",
                const std::string& json = "{\"chunks\":[]}") {
    sql("INSERT INTO vc_snapshot_manifests (workspace_id, manifest_id, commit_id, table_id, manifest_hash, "
        "manifest_json, row_count, field_count, created_at_utc_ms) VALUES ('" +
        store->workspace_id() + "', '" + id + "', 'c', '" + table + "', 'h', '" + json + "', 0, 0, " +
        std::to_string(at) + ")");
  }
  void chunk(const std::string& hash) {
    sql("INSERT INTO vc_snapshot_chunks (workspace_id, chunk_hash, ciphertext, nonce, plaintext_size, compression, "
        "table_id, created_at_utc_ms) VALUES ('" +
        store->workspace_id() + "', '" + hash + "', x'00', zeroblob(12), 1, 'plain', 't1', 0)");
  }
  std::string kept(const std::string& table = "vc_snapshot_manifests", const std::string& column = "manifest_id") {
    auto v = store->connection().query_optional_text("SELECT group_concat(" + column + ", ',') FROM (SELECT " + column +
                                                     " FROM " + table + " ORDER BY " + column + ")");
    return v && v->has_value() ? **v : "";
  }
  Result<void> apply(const HistoryRetentionPolicy& policy) { return apply_history_retention_at(*store, policy, kNow); }

  std::optional<WorkspaceStore> store;
};

TEST_F(RetentionTest, NewestAndPinnedSnapshotsAlwaysStay) {
  manifest("only", kNow - 3000 * kDay, "lonely");
  manifest("a_old", kNow - 400 * kDay);
  manifest("b_pinned", kNow - 300 * kDay);
  manifest("c_new", kNow - 200 * kDay);
  sql("INSERT INTO vc_snapshot_pins (workspace_id, manifest_id, pinned_at_utc_ms) VALUES ('" + store->workspace_id() +
      "', 'b_pinned', 0)");
  ASSERT_TRUE(apply(kLocalRetentionPolicy));
  EXPECT_EQ(kept(), "b_pinned,c_new,only");
}

TEST_F(RetentionTest, BandsKeepAllThenDailyThenWeekly) {
  // The newest snapshot sits at now, so ages count from now.
  manifest("z_now", kNow);
  manifest("d10_1", kNow - 10 * kDay - 3000);
  manifest("d10_2", kNow - 10 * kDay - 2000);
  manifest("d10_3", kNow - 10 * kDay - 1000);
  manifest("d3_1", kNow - 3 * kDay - 2000);
  manifest("d3_2", kNow - 3 * kDay - 1000);
  manifest("w40_a", kNow - 40 * kDay);
  manifest("w40_b", kNow - 41 * kDay);
  manifest("w47", kNow - 47 * kDay);
  manifest("y400", kNow - 400 * kDay);
  ASSERT_TRUE(apply(HistoryRetentionPolicy{7, 30, 365}));
  EXPECT_EQ(kept(), "d10_3,d3_1,d3_2,w40_a,w47,z_now");

  ASSERT_TRUE(apply(kLocalRetentionPolicy));
  EXPECT_EQ(kept(), "d10_3,d3_1,d3_2,z_now");
}

TEST_F(RetentionTest, TiesGoToTheGreaterIdAndAgesCountFromTheLastActivity) {
  manifest("m_a", kNow - 700 * kDay);
  manifest("m_b", kNow - 700 * kDay);
  manifest("m_c", kNow - 700 * kDay - 10 * kDay);
  // Two years idle: the reference is one day after the newest snapshot.
  ASSERT_TRUE(apply(HistoryRetentionPolicy{0, 30, 30}));
  EXPECT_EQ(kept(), "m_b,m_c");
}

TEST_F(RetentionTest, AtMostFiveHundredManifestsPerRun) {
  manifest("zz_newest", kNow);
  sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
      "INSERT INTO vc_snapshot_manifests (workspace_id, manifest_id, commit_id, table_id, manifest_hash, "
      "manifest_json, row_count, field_count, created_at_utc_ms) SELECT '" +
      store->workspace_id() + "', printf('m%04d', i), 'c', 't1', 'h', '{}', 0, 0, " +
      std::to_string(kNow - 100 * kDay) + " - i FROM n");
  ASSERT_TRUE(apply(kLocalRetentionPolicy));
  EXPECT_EQ(store->connection().query_int64("SELECT COUNT(*) FROM vc_snapshot_manifests").value(), 101);
  ASSERT_TRUE(apply(kLocalRetentionPolicy));
  EXPECT_EQ(kept(), "zz_newest");
}

TEST_F(RetentionTest, ChunkSweepKeepsNamedChunksInEitherForm) {
  manifest("m1", kNow, "t1", "{\"chunks\":[\"h_text\",{\"hash\":\"h_object\"},{\"size\":1}]}");
  for (std::string h : {"h_text", "h_object", "h_orphan"}) chunk(h);
  ASSERT_TRUE(apply(kLocalRetentionPolicy));
  EXPECT_EQ(kept("vc_snapshot_chunks", "chunk_hash"), "h_object,h_text");
  EXPECT_TRUE(chunk_sweep_done(store->connection()).value());
  // A run that deletes no manifest skips the sweep once it was complete.
  chunk("h_late");
  ASSERT_TRUE(apply(kLocalRetentionPolicy));
  EXPECT_EQ(kept("vc_snapshot_chunks", "chunk_hash"), "h_late,h_object,h_text");
}

TEST_F(RetentionTest, AFullSweepBatchLeavesTheNextRunToSweepAgain) {
  manifest("m1", kNow);
  sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
      "INSERT INTO vc_snapshot_chunks (workspace_id, chunk_hash, ciphertext, nonce, plaintext_size, compression, "
      "table_id, created_at_utc_ms) SELECT '" +
      store->workspace_id() +
      "', 'h' || i, x'00', zeroblob(12), 1, "
      "'plain', 't1', 0 FROM n");
  ASSERT_TRUE(apply(kLocalRetentionPolicy));
  EXPECT_FALSE(chunk_sweep_done(store->connection()).value());
  chunk("h_more");
  ASSERT_TRUE(apply(kLocalRetentionPolicy));
  EXPECT_EQ(kept("vc_snapshot_chunks", "chunk_hash"), "");
  EXPECT_TRUE(chunk_sweep_done(store->connection()).value());
}

TEST_F(RetentionTest, SegmentIndexesWithoutTheKeyStopTheRunWhole) {
  manifest("old", kNow - 100 * kDay);
  manifest("m1", kNow, "t1", "{\"chunks\":[],\"segment_index\":[\"h_seg\"]}");
  chunk("h_seg");
  auto r = apply(kLocalRetentionPolicy);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "invalid database key");
  EXPECT_EQ(kept(), "m1,old");
  EXPECT_EQ(kept("vc_snapshot_chunks", "chunk_hash"), "h_seg");
}

TEST_F(RetentionTest, OnlyFinishedExpiredResponsesAreCleared) {
  struct Case {
    std::string intent;
    std::string status;
    std::int64_t expires;
    bool cleared;
  };
  std::vector<Case> cases = {{"i1", "succeeded", kNow - 1, true},
                             {"i2", "failed", kNow - 1, true},
                             {"i3", "pending", kNow - 1, false},
                             {"i4", "needs_review", kNow - 1, false},
                             {"i5", "succeeded", kNow + 1, false}};
  for (const auto& c : cases) {
    sql("INSERT INTO integration_idempotency_records (workspace_id, provider_id, intent_id, fingerprint, status, "
        "response_json, locked_at, expires_at) VALUES ('w', 'p', '" +
        c.intent + "', 'f', '" + c.status + "', '{}', 0, " + std::to_string(c.expires) + ")");
  }
  ASSERT_TRUE(apply(kLocalRetentionPolicy));
  for (const auto& c : cases) {
    auto v = store->connection().query_optional_text(
        "SELECT response_json FROM integration_idempotency_records WHERE intent_id = '" + c.intent + "'");
    EXPECT_EQ(!v->has_value(), c.cleared) << c.intent;
  }
}

// A keyed workspace whose versions reach rows through segment indexes.
class SegmentRetentionTest : public RetentionTest {
 public:
  void SetUp() override {
    // A new file each time: a test may start over inside its body.
    store.reset();
    auto made = fresh_held_store(dir / "projects" / ("ws_seg" + std::to_string(++files) + ".sqlite3"), test_key(4));
    ASSERT_TRUE(made.has_value()) << made.error().message();
    store.emplace(std::move(*made));
  }
  void TearDown() override { store.reset(); }
  std::string put(const ChunkPayload& payload, const std::string& table = "t1") {
    auto stored = put_snapshot_chunk(store->connection(), *store->database_key(), store->workspace_id(), table,
                                     platform::as_bytes(encode_chunk_payload(payload)), 1);
    EXPECT_TRUE(stored.has_value()) << stored.error().message();
    return stored ? stored->chunk_hash : "";
  }
  // A segment index of one segment with a members chunk, one column and a
  // verbatim chunk; returns the hashes in that order, the index last.
  std::vector<std::string> segmented(const std::string& tag, const std::string& table = "t1") {
    std::vector<std::string> hashes = {
        put(MembersChunk{table, {"r_" + tag}, {1}}, table),
        put(ColumnChunk{table, "a", {std::nullopt}}, table),
        put(VerbatimChunk{table, {"{\"tag\":\"" + tag + "\"}"}}, table),
    };
    hashes.push_back(put(SegmentIndexChunk{table, {SegmentRef{hashes[0], {{"a", hashes[1]}}, hashes[2]}}}, table));
    return hashes;
  }
  static std::string segment_manifest(const std::string& index, const std::string& schema) {
    return "{\"format_version\":4,\"chunks\":[{\"hash\":\"" + schema +
           "\",\"kind\":\"schema\"}],"
           "\"segment_index\":[\"" +
           index + "\"]}";
  }
  std::string chunks() { return kept("vc_snapshot_chunks", "chunk_hash"); }
  static std::string sorted(std::vector<std::string> hashes) {
    std::sort(hashes.begin(), hashes.end());
    std::string out;
    for (const auto& h : hashes) out += (out.empty() ? "" : ",") + h;
    return out;
  }

  TempFolder dir;
  int files = 0;
};

TEST_F(SegmentRetentionTest, ChunksReachedThroughKeptSegmentIndexesStay) {
  const auto schema = put(SchemaChunk{{"t1", "Leads", {}}});
  const auto kept_rows = segmented("new");
  const auto dropped_rows = segmented("old");
  const auto orphan = put(RowPageChunk{"t1", {}});
  manifest("m_new", kNow, "t1", segment_manifest(kept_rows[3], schema));
  manifest("m_old", kNow - 100 * kDay, "t1", segment_manifest(dropped_rows[3], schema));
  ASSERT_TRUE(apply(kLocalRetentionPolicy));
  EXPECT_EQ(kept(), "m_new");
  auto expected = kept_rows;
  expected.push_back(schema);
  EXPECT_EQ(chunks(), sorted(expected));
  EXPECT_EQ(chunks().find(orphan), std::string::npos);
}

TEST_F(SegmentRetentionTest, ADamagedSegmentIndexStopsTheRunWithoutDeleting) {
  struct Case {
    std::string name;
    std::function<std::string(SegmentRetentionTest&)> index;  // the hash the kept manifest lists
    std::string error;
  };
  const std::vector<Case> cases = {
      {"missing chunk", [](SegmentRetentionTest&) { return std::string("blake3_gone"); },
       "invalid vc cas chunk missing"},
      {"not an index",
       [](SegmentRetentionTest& t) {
         return t.put(RowPageChunk{"t1", {}});
       },
       "invalid vc cas chunk kind"},
      {"index of another table",
       [](SegmentRetentionTest& t) {
         return t.put(SegmentIndexChunk{"t2", {}});
       },
       "invalid vc cas chunk kind"},
      {"tampered ciphertext",
       [](SegmentRetentionTest& t) {
         auto hash = t.segmented("x")[3];
         t.sql("UPDATE vc_snapshot_chunks SET ciphertext = zeroblob(length(ciphertext)) WHERE chunk_hash = '" + hash +
               "'");
         return hash;
       },
       "storage failed"},
  };
  for (const auto& k : cases) {
    SetUp();
    const auto orphan = put(RowPageChunk{"t1", {{"r", 1, "{}"}}});
    manifest("m_new", kNow, "t1", segment_manifest(k.index(*this), "blake3_schema"));
    manifest("m_old", kNow - 100 * kDay);
    const std::string before = chunks();
    auto r = apply(kLocalRetentionPolicy);
    ASSERT_FALSE(r.has_value()) << k.name;
    EXPECT_EQ(r.error().message(), k.error) << k.name;
    EXPECT_EQ(kept(), "m_new,m_old") << k.name;
    EXPECT_EQ(chunks(), before) << k.name;
    EXPECT_NE(before.find(orphan), std::string::npos);
    EXPECT_FALSE(chunk_sweep_done(store->connection()).value()) << k.name;
  }
}

}  // namespace
}  // namespace korvell::storage
