#include <gtest/gtest.h>

#include "storage/history/sync/sync_operations.hpp"
#include "storage/tables/views/table_views.hpp"
#include "views_store_fixture.hpp"

namespace korvell::storage {
namespace {

using model::CellValue;
using P = SyncOperationPayload;

SyncOperation envelope(P payload) {
  SyncOperation op;
  op.id = "c1_op0";
  op.idempotency_key = "c1_op0";
  op.workspace_id = "ws_1";
  op.table_id = "t1";
  op.actor_id = "local";
  op.parent_commit_id = "c0_op3";
  op.commit_id = "c1";
  op.created_at_utc_ms = 1700000000123;
  op.payload = std::move(payload);
  return op;
}

contract::Interface board() {
  contract::InterfaceBlock block;
  block.id = "block_1";
  block.title = "Notes";
  block.content = contract::TextContent{"hello \"there\""};
  contract::InterfacePage page;
  page.id = "page_1";
  page.name = "Main";
  page.blocks = {block};
  return contract::Interface{"iface_1", "ws_1", "t1", std::nullopt, "Board", {page}};
}

model::FieldDef amount() { return model::FieldDef{"f_amount", "amount", "Amount", model::FieldType::Number{}}; }

TEST(SyncPayloadKinds, EveryKindReadsBackToTheSameOperation) {
  struct Case {
    std::string_view kind;
    P payload;
  };
  const std::vector<Case> cases = {
      {"upsert_table", P{P::UpsertTable{"t1", "Leads", std::nullopt}}},
      {"delete_table", P{P::DeleteTable{"t1"}}},
      {"upsert_field", P{P::UpsertField{"t1", amount(), 3}}},
      {"upsert_cells", P{P::UpsertCells{"t1", "r1", {{"f_a", CellValue::text("x")}, {"f_b", CellValue::null()}}}}},
      {"delete_records", P{P::DeleteRecords{"t1", {"r1", "r2"}}}},
      {"convert_field", P{P::ConvertField{"t1", amount(), 2, 7}}},
      {"delete_field", P{P::DeleteField{"t1", "f_amount"}}},
      {"seed_upsert_records",
       P{P::SeedUpsertRecords{"t1", {{"r1", 0, {{"f_a", CellValue::text("a")}}}, {"r2", 1, {}}}}}},
      {"import_summary", P{P::ImportSummary{"t1", "job_1", 120, 4, 2}}},
      {"upsert_view", P{P::UpsertView{"v1", "Open", R"({"all":[]})", "[]", R"([{"field_id":"f_a"}])"}}},
      {"delete_view", P{P::DeleteView{"v1"}}},
      {"upsert_interface", P{P::UpsertInterface{board()}}},
      {"delete_interface", P{P::DeleteInterface{"iface_1"}}},
  };
  ASSERT_EQ(cases.size(), std::variant_size_v<decltype(P::kind)>);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind));
    const SyncOperation op = envelope(c.payload);
    auto text = sync_operation_json(op);
    ASSERT_TRUE(text.has_value());
    EXPECT_NE(text->find(R"("payload":{"kind":")" + std::string(c.kind) + "\""), std::string::npos);
    auto decoded = decode_sync_operation(*text);
    ASSERT_TRUE(decoded.has_value()) << *text;
    EXPECT_EQ(sync_payload_kind(decoded->payload), c.kind);
    EXPECT_EQ(decoded->id, op.id);
    EXPECT_EQ(decoded->idempotency_key, op.idempotency_key);
    EXPECT_EQ(decoded->workspace_id, op.workspace_id);
    EXPECT_EQ(decoded->table_id, op.table_id);
    EXPECT_EQ(decoded->actor_id, op.actor_id);
    EXPECT_EQ(decoded->parent_commit_id, op.parent_commit_id);
    EXPECT_EQ(decoded->commit_id, op.commit_id);
    EXPECT_EQ(decoded->created_at_utc_ms, op.created_at_utc_ms);
    auto again = sync_operation_json(*decoded);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(*again, *text);
  }
}

TEST(SyncPayloadKinds, InterfaceDocumentSurvivesTheRoundTrip) {
  auto text = sync_operation_json(envelope(P{P::UpsertInterface{board()}}));
  ASSERT_TRUE(text.has_value());
  auto decoded = decode_sync_operation(*text);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(std::get<P::UpsertInterface>(decoded->payload.kind).interface, board());
}

TEST(SyncPayloadKinds, EnvelopeMembersInOrderCommitIdOnlyWhenPresent) {
  SyncOperation op = envelope(P{P::DeleteInterface{"iface_1"}});
  op.table_id.reset();
  op.parent_commit_id.reset();
  op.commit_id.reset();
  auto text = sync_operation_json(op);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text,
            R"({"id":"c1_op0","idempotency_key":"c1_op0","workspace_id":"ws_1","table_id":null,"actor_id":"local",)"
            R"("parent_commit_id":null,"created_at_utc_ms":1700000000123,)"
            R"("payload":{"kind":"delete_interface","interface_id":"iface_1"}})");
  auto decoded = decode_sync_operation(*text);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_FALSE(decoded->table_id.has_value());
  EXPECT_FALSE(decoded->commit_id.has_value());

  op.commit_id = "c1";
  auto with_commit = sync_operation_json(op);
  ASSERT_TRUE(with_commit.has_value());
  EXPECT_NE(with_commit->find(R"("parent_commit_id":null,"commit_id":"c1","created_at_utc_ms")"), std::string::npos);
}

TEST(SyncPayloadKinds, RowsThatAreNotOperationsAreRefused) {
  const std::string head = R"({"id":"a","idempotency_key":"a","workspace_id":"ws","table_id":"t","actor_id":"local",)"
                           R"("parent_commit_id":null,"created_at_utc_ms":1,"payload":)";
  struct Case {
    std::string name;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"not json", "{"},
      {"an array", "[]"},
      {"unknown kind", head + R"({"kind":"upsert_galaxy"})" + "}"},
      {"no kind", head + R"({"view_id":"v"})" + "}"},
      {"missing member", head + R"({"kind":"upsert_view","view_id":"v","name":"n","filter_json":"{}"})" + "}"},
      {"member of the wrong type", head + R"({"kind":"delete_field","table_id":"t","field_id":4})" + "}"},
      {"convert without version",
       head + R"({"kind":"convert_field","table_id":"t","field_id":"f","key":"k","label":"l",)" +
           R"("field_type":{"type":"Number"},"position":0})" + "}"},
      {"seed record not an object", head + R"({"kind":"seed_upsert_records","table_id":"t","records":[1]})" + "}"},
      {"negative summary count",
       head + R"({"kind":"import_summary","table_id":"t","job_id":"j","rows_added":-1,"rows_deleted":0,)" +
           R"("fields_added":0})" + "}"},
      {"interface not a document", head + R"({"kind":"upsert_interface","interface":"x"})" + "}"},
      {"created time not a number",
       R"({"id":"a","idempotency_key":"a","workspace_id":"ws","table_id":"t","actor_id":"local",)"
       R"("parent_commit_id":null,"created_at_utc_ms":"1","payload":{"kind":"delete_view","view_id":"v"}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto decoded = decode_sync_operation(c.text);
    ASSERT_FALSE(decoded.has_value());
    EXPECT_TRUE(decoded.error().is<model::ModelError::StorageFailed>()) << decoded.error().message();
  }
}

class JournalledViewChanges : public testing::WorkspaceFixture {};

// Rows queued by the view commands go through the same reader as any other.
TEST_F(JournalledViewChanges, OutboxRowsReadBackThroughTheJournalReader) {
  bind_cloud(DataMode::CloudPrimary);
  auto view = create_view(store(), workspace(), table_id_, "Cloud", commit("Create view"));
  ASSERT_TRUE(view.has_value());
  ASSERT_TRUE(delete_view(store(), workspace(), table_id_, view->id, commit("Delete view")).has_value());

  std::vector<std::string_view> kinds;
  auto stmt = db().prepare("SELECT payload_json FROM sync_outbox ORDER BY rowid");
  ASSERT_TRUE(stmt.has_value());
  while (stmt->step().value_or(false)) {
    const std::string text = stmt->column_text(0);
    auto decoded = decode_sync_operation(text);
    ASSERT_TRUE(decoded.has_value()) << text;
    kinds.push_back(sync_payload_kind(decoded->payload));
    EXPECT_EQ(decoded->table_id, table_id_);
    EXPECT_EQ(sync_operation_json(*decoded).value_or(""), text);
  }
  EXPECT_EQ(kinds, (std::vector<std::string_view>{"upsert_view", "delete_view"}));
}

}  // namespace
}  // namespace korvell::storage
