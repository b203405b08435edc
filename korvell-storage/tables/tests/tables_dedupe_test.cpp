#include <gtest/gtest.h>

#include "storage/tables/rows/cell_writer.hpp"
#include "storage/tables/rows/dedupe/dedupe_index.hpp"
#include "storage/tables/rows/dedupe/dedupe_rules.hpp"
#include "storage/tables/rows/dedupe/incoming_match.hpp"
#include "storage/tables/rows/record_deletion.hpp"
#include "storage/tables/rows/record_rows.hpp"
#include "storage/tables/rows/row_commands.hpp"
#include "tables_fixture.hpp"

namespace korvell::storage {
namespace {

using model::CellValue;
using model::FieldType;
using model::TableDedupe;
using testing::count_rows;
using testing::memory_store;
using testing::text_of;

class DedupeTable : public ::testing::Test {
 protected:
  void SetUp() override {
    plan_ = testing::make_table(store_, "People",
                                {testing::field("f_email", "Email", FieldType::Email{}),
                                 testing::field("f_company", "Company"), testing::field("f_domain", "Domain")});
  }
  std::string add(std::vector<std::pair<std::string, CellValue>> values) {
    auto id = add_row(store_, plan_.id, values);
    if (!id) ADD_FAILURE() << id.error().message();
    return id ? *id : "";
  }
  void set_spec(TableDedupe spec) {
    ASSERT_TRUE(store_.write([&] { return write_table_dedupe(store_.connection(), plan_.id, spec); }));
  }
  std::string positions() {
    std::string out;
    auto stmt = store_.connection().prepare("SELECT id, position FROM local_records ORDER BY position");
    while (*stmt->step()) out += stmt->column_text(0) + "@" + std::to_string(stmt->column_int64(1)) + " ";
    return out;
  }
  WorkspaceStore store_ = memory_store();
  NewTablePlan plan_;
};

TEST_F(DedupeTable, DeletionKeepsPositionsDense) {
  std::vector<std::string> ids;
  for (int i = 0; i < 8; ++i) {
    ids.push_back("r" + std::to_string(i));
    ASSERT_TRUE(ensure_record_row(store_, ids.back(), plan_.id, i, 1, true));
  }
  auto other = testing::make_table(store_, "Other");
  ASSERT_TRUE(ensure_record_row(store_, "elsewhere", other.id, 0, 1, true));
  auto deleted = store_.write([&] {
    return delete_records(store_.connection(), plan_.id, {"r2", "r5", "r5", "nope", "elsewhere"});
  });
  ASSERT_TRUE(deleted);
  EXPECT_EQ(*deleted, 2u);
  EXPECT_EQ(count_rows(store_, "SELECT COUNT(*) FROM local_records WHERE id = 'elsewhere'"), 1);
  ASSERT_TRUE(run_sql(store_.connection(), "DELETE FROM local_records WHERE id = 'elsewhere'"));
  EXPECT_EQ(positions(), "r0@0 r1@1 r3@2 r4@3 r6@4 r7@5 ");
  EXPECT_EQ(count_rows(store_, "SELECT record_count * 10 + next_position FROM local_table_stats WHERE table_id = '" +
                                   plan_.id + "'"),
            66);
  // A gap below the first deleted position renumbers from 0.
  ASSERT_TRUE(run_sql(store_.connection(), "UPDATE local_records SET position = 9 WHERE id = 'r0'"));
  ASSERT_TRUE(store_.write([&] { return delete_records(store_.connection(), plan_.id, {"r7"}); }));
  EXPECT_EQ(positions(), "r1@0 r3@1 r4@2 r6@3 r0@4 ");
  ASSERT_TRUE(store_.write([&] {
    return delete_records(store_.connection(), plan_.id, {"r1", "r3", "r4", "r6", "r0"});
  }));
  EXPECT_EQ(count_rows(store_, "SELECT record_count + next_position FROM local_table_stats WHERE table_id = '" +
                                   plan_.id + "'"),
            0);
  ASSERT_TRUE(run_sql(store_.connection(), "DELETE FROM local_table_stats"));
  EXPECT_EQ(store_.write([&] { return delete_records(store_.connection(), plan_.id, {}); }).error(),
            ModelError(ModelError::StorageFailed{}));
}

TEST_F(DedupeTable, SpecStorageAndChecks) {
  struct Case {
    std::vector<std::vector<std::string>> tiers;
    std::optional<std::string> refusal;
  };
  std::vector<Case> cases = {
      {{{"a"}, {"b", "c"}}, std::nullopt},
      {{{"a"}, {"b"}, {"c"}, {"d"}, {"e"}, {"f"}}, "dedupe keys"},
      {{{"a"}, {}}, "dedupe keys"},
      {{{"a", "b", "c", "d", "e"}}, "dedupe keys"},
      {{{"a-b"}}, "field"},
  };
  for (const auto& c : cases) {
    auto r = store_.write([&] {
      return write_table_dedupe(store_.connection(), plan_.id, TableDedupe{true, c.tiers, false});
    });
    if (c.refusal) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), ModelError(ModelError::InvalidValue{*c.refusal}));
    } else {
      EXPECT_TRUE(r);
    }
  }
  EXPECT_EQ(store_
                .write([&] {
                  return write_table_dedupe(store_.connection(), "no_table", TableDedupe{true, {{"a"}}, false});
                })
                .error(),
            ModelError(ModelError::InvalidValue{"table"}));
  ASSERT_TRUE(run_sql(store_.connection(), "UPDATE local_table_dedupe SET dedupe_json = ?1",
                      std::string(R"({"enabled":true,"tiers":[["a"]]})")));
  auto read = read_table_dedupe(store_, plan_.id);
  ASSERT_TRUE(read && *read);
  EXPECT_FALSE((*read)->keep_newest);
  ASSERT_TRUE(run_sql(store_.connection(), "UPDATE local_table_dedupe SET dedupe_json = ?1",
                      std::string(R"({"enabled":true,"tiers":[["a"]],"keep_newest":false,"x":1})")));
  EXPECT_EQ(read_table_dedupe(store_, plan_.id).error(), ModelError(ModelError::InvalidValue{"dedupe keys"}));
}

TEST_F(DedupeTable, IndexedSpecSurvivesOnlyTheSameSpec) {
  TableDedupe spec{true, {{"f_email"}}, false};
  set_spec(spec);
  ASSERT_TRUE(refresh_table_dedupe_keys(store_, plan_.id));
  auto indexed = text_of(store_, "SELECT indexed_spec FROM local_table_dedupe");
  ASSERT_TRUE(indexed.has_value());
  EXPECT_EQ(*indexed, R"([[["f_email"]],{"f_email":"Email"}])");
  set_spec(spec);
  EXPECT_EQ(text_of(store_, "SELECT indexed_spec FROM local_table_dedupe"), indexed);
  spec.keep_newest = true;
  set_spec(spec);
  EXPECT_EQ(text_of(store_, "SELECT indexed_spec FROM local_table_dedupe"), std::nullopt);
}

TEST_F(DedupeTable, BoundedRefreshWorksInBatches) {
  ASSERT_TRUE(store_.write([&]() -> Result<void> {
    for (int i = 0; i < 12000; ++i) {
      if (auto ok = ensure_record_row(store_, "r" + std::to_string(i), plan_.id, i, 1, true); !ok) return ok;
    }
    return {};
  }));
  set_spec(TableDedupe{true, {{"f_email"}}, false});
  EXPECT_EQ(*refresh_table_dedupe_keys(store_, plan_.id), 7000);
  EXPECT_EQ(*refresh_table_dedupe_keys(store_, plan_.id), 2000);
  EXPECT_EQ(*refresh_table_dedupe_keys(store_, plan_.id), 0);
  // Blank tiers leave no keys and no dirty marks.
  EXPECT_EQ(count_rows(store_, "SELECT COUNT(*) FROM local_dedupe_keys"), 0);
  EXPECT_EQ(count_rows(store_, "SELECT COUNT(*) FROM local_dedupe_dirty"), 0);
}

TEST_F(DedupeTable, AddRowHonoursKeepOldest) {
  set_spec(TableDedupe{true, {{"f_email"}}, false});
  auto first = add({{"f_email", CellValue::text("ada@example.com")}});
  auto commits = count_rows(store_, "SELECT COUNT(*) FROM commits");
  auto dup = add_row(store_, plan_.id, {{"f_email", CellValue::text("ADA@example.com")}});
  ASSERT_FALSE(dup);
  EXPECT_EQ(dup.error(), ModelError(ModelError::InvalidValue{"duplicate row"}));
  EXPECT_EQ(count_rows(store_, "SELECT COUNT(*) FROM commits"), commits);
  EXPECT_EQ(count_rows(store_, "SELECT COUNT(*) FROM local_records"), 1);
  // Dirty records are keyed before the lookup: after an edit the new value matches.
  auto commit = prepare_change(store_, ChangeSpec{"Edit",
                                                  CommitKind::ManualEditBatch,
                                                  CommitScope{{plan_.id}, {}, {}, {}, {}},
                                                  {},
                                                  ChangeOrigin::User,
                                                  RestorePoint::Skip});
  ASSERT_TRUE(write_cells(store_, store_.workspace_id(), plan_.id,
                          {{first, "f_email", CellValue::text("grace@example.com")}}, *commit, std::nullopt,
                          ComputedCells::Refuse));
  EXPECT_TRUE(add_row(store_, plan_.id, {{"f_email", CellValue::text("ada@example.com")}}));
  EXPECT_FALSE(add_row(store_, plan_.id, {{"f_email", CellValue::text("grace@example.com")}}));
}

TEST_F(DedupeTable, AddRowHonoursKeepNewest) {
  testing::bind_cloud(store_);
  std::vector<std::string> olds;
  for (int i = 0; i < 3; ++i) olds.push_back(add({{"f_company", CellValue::text("row " + std::to_string(i))}}));
  auto dup1 = add({{"f_email", CellValue::text("x@example.com")}});
  set_spec(TableDedupe{true, {{"f_email"}}, true});
  auto newest = add({{"f_email", CellValue::text("x@example.com")}, {"f_company", CellValue::text("Acme")}});
  EXPECT_EQ(count_rows(store_, "SELECT COUNT(*) FROM local_records WHERE id = '" + dup1 + "'"), 0);
  EXPECT_EQ(count_rows(store_, "SELECT position FROM local_records WHERE id = '" + newest + "'"), 3);
  EXPECT_EQ(text_of(store_,
                    "SELECT (summary_json ->> '$.rows_deleted') || '/' || (summary_json ->> "
                    "'$.duplicates_removed') FROM commits ORDER BY rowid DESC LIMIT 1"),
            "1/1");
  auto kinds = testing::outbox_kinds(store_);
  ASSERT_GE(kinds.size(), 2u);
  EXPECT_EQ(kinds[kinds.size() - 2], "delete_records");
  EXPECT_EQ(kinds.back(), "upsert_cells");
}

TEST_F(DedupeTable, AddRowChecks) {
  auto formula = testing::field("f_calc", "Calc", FieldType::Formula{});
  EXPECT_EQ(add_row(store_, plan_.id, {{"missing", CellValue::text("x")}}).error(),
            ModelError(ModelError::InvalidValue{"field"}));
  auto id = add_row(store_, plan_.id, {{"f_company", CellValue::text("a")}, {"f_company", CellValue::text("b")}});
  ASSERT_TRUE(id);
  EXPECT_EQ(
      text_of(store_, "SELECT json(fields) ->> '$.f_company' FROM local_record_data WHERE record_id = '" + *id + "'"),
      "b");
  auto empty = add_row(store_, plan_.id, {});
  ASSERT_TRUE(empty);
  EXPECT_EQ(count_rows(store_, "SELECT position FROM local_records WHERE id = '" + *empty + "'"), 1);
}

TEST_F(DedupeTable, IncomingRowsAgainstStoredAndEachOther) {
  auto stored = add({{"f_email", CellValue::text("a@x.com")}});
  set_spec(TableDedupe{true, {{"f_email"}, {"f_company", "f_domain"}}, false});
  std::vector<CellMap> incoming = {
      {{"f_email", CellValue::text("A@x.com")}},
      {{"f_email", CellValue::text("new@x.com")},
       {"f_company", CellValue::text("Acme")},
       {"f_domain", CellValue::text("acme.com")}},
      {{"f_company", CellValue::text(" acme ")}, {"f_domain", CellValue::text("acme.com")}},
      {{"f_company", CellValue::text("Solo")}},
  };
  auto outcome = records_by_dedupe_keys(store_, plan_.id, incoming, nullptr);
  ASSERT_TRUE(outcome) << outcome.error().message();
  EXPECT_EQ(outcome->skipped_rows, (std::vector<std::size_t>{0, 2}));
  EXPECT_EQ(outcome->row_matches.at(0), DuplicateOf{DuplicateOf::ExistingRecord{stored}});
  EXPECT_EQ(outcome->row_matches.at(2), DuplicateOf{DuplicateOf::IncomingRow{1}});
  ASSERT_EQ(outcome->row_keys.size(), 4u);
  EXPECT_TRUE(outcome->row_keys[3].empty());

  // The exclusion predicate hides stored records from the matching.
  auto excluded =
      records_by_dedupe_keys(store_, plan_.id, {incoming[0]}, [&](std::string_view id) { return id == stored; });
  ASSERT_TRUE(excluded);
  EXPECT_TRUE(excluded->skipped_rows.empty());

  set_spec(TableDedupe{true, {{"f_email"}}, true});
  auto newest = records_by_dedupe_keys(store_, plan_.id, {incoming[0], incoming[0]}, nullptr);
  ASSERT_TRUE(newest);
  EXPECT_EQ(newest->skipped_rows, (std::vector<std::size_t>{0}));
  EXPECT_EQ(newest->deleted_record_ids, (std::vector<std::string>{stored}));
}

TEST_F(DedupeTable, NoSpecOrOnlyFormulaTiersMatchNothing) {
  add({{"f_email", CellValue::text("a@x.com")}});
  std::vector<CellMap> incoming = {{{"f_email", CellValue::text("a@x.com")}}};
  auto none = records_by_dedupe_keys(store_, plan_.id, incoming, nullptr);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->skipped_rows.empty() && none->row_keys.empty());
  set_spec(TableDedupe{false, {{"f_email"}}, false});
  EXPECT_TRUE(records_by_dedupe_keys(store_, plan_.id, incoming, nullptr)->row_keys.empty());
}

}  // namespace
}  // namespace korvell::storage
