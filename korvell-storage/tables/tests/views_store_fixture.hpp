// An in-memory workspace with one table, the commits the view commands take
// and readers of the sync outbox, shared by the view and column tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/json/read.hpp"
#include "platform/json/value.hpp"
#include "storage/database/sqlite/sql_steps.hpp"
#include "storage/database/workspace_opener.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/history/desktop_commit.hpp"
#include "storage/history/sync/sync_state.hpp"
#include "storage/records/field_rows.hpp"
#include "storage/tables/rows/record_rows.hpp"
#include "storage/tables/table_commands.hpp"
#include "storage/tables/table_creation.hpp"

namespace korvell::storage::testing {

class WorkspaceFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = open_in_memory_workspace_store();
    ASSERT_TRUE(opened.has_value());
    store_.emplace(std::move(*opened));
    auto table = create_table_command(store(), std::string("People"));
    ASSERT_TRUE(table.has_value()) << table.error().message();
    table_id_ = *table;
  }

  WorkspaceStore& store() { return *store_; }
  Connection& db() { return store_->connection(); }
  const std::string& workspace() { return store_->workspace_id(); }

  CommitRecord commit(const std::string& message, CommitKind kind = CommitKind::ViewChanged) {
    CommitScope scope;
    scope.table_ids = {table_id_};
    auto c = prepare_change(store(), ChangeSpec{message, kind, scope, {}, ChangeOrigin::User, RestorePoint::Skip});
    EXPECT_TRUE(c.has_value());
    return c.value_or(CommitRecord{});
  }

  void bind_cloud(DataMode mode = DataMode::CloudPrimary) {
    ASSERT_TRUE(set_workspace_data_mode(store(), workspace(), mode).has_value());
  }

  // A field written directly at the end of the table (with its default-view column).
  std::string add_field(const std::string& id, const std::string& label,
                        model::FieldType type = model::FieldType::Text{}) {
    auto fields = load_table_fields(store(), table_id_).value();
    auto def = make_field_def(id, id, label, std::move(type));
    EXPECT_TRUE(def.has_value());
    auto written = store().write([&]() -> Result<void> {
      return insert_field(store(), table_id_, *def, static_cast<std::int64_t>(fields.size()), 1000);
    });
    EXPECT_TRUE(written.has_value()) << (written ? "" : written.error().message());
    return id;
  }

  // A field row written as is, bypassing label checks (for tables that hold
  // repeated labels, as older workspaces may).
  void raw_field(const std::string& id, const std::string& label, std::int64_t position) {
    auto type = field_type_json_text(model::FieldType::Text{}).value();
    ASSERT_TRUE(run_sql(db(),
                        "INSERT INTO local_fields (id, table_id, key, label, field_type_json, formula_json, position, "
                        "created_at_utc_ms, updated_at_utc_ms) VALUES (?1, ?2, ?1, ?3, ?4, NULL, ?5, 1, 1)",
                        id, table_id_, label, type, position));
  }

  // A record appended with its cells (field id -> JSON value text).
  void add_record(const std::string& id, const std::vector<std::pair<std::string, std::string>>& cells) {
    auto fields = load_table_fields(store(), table_id_).value();
    auto written = store().write([&]() -> Result<void> {
      if (auto ok = ensure_record_row(store(), id, table_id_, next_position_++, 1000, true); !ok) return ok;
      RecordCellPatch patch{id, {}};
      for (const auto& [field, value] : cells) patch.cells.push_back(CellChange{CellChange::Set{field, value}});
      return apply_cell_patches(store(), table_field_id_set(table_id_, fields), table_id_, {patch}, 1000);
    });
    ASSERT_TRUE(written.has_value()) << written.error().message();
  }

  std::string record_fields(const std::string& id) {
    return text("SELECT json(fields) FROM local_record_data WHERE record_id = '" + id + "'").value_or("<none>");
  }

  std::vector<std::string> labels() {
    std::vector<std::string> out;
    for (const auto& f : schema().fields) out.push_back(f.label);
    return out;
  }

  std::optional<std::string> text(const std::string& sql) {
    return query_optional_string(db(), sql).value_or(std::nullopt);
  }

  TableSchema schema() { return load_table_with_fields(store(), table_id_).value().value(); }

  std::int64_t count(const std::string& sql) { return query_int(db(), sql).value_or(-1); }

  struct OutboxRow {
    std::string id;
    std::string push_state;
    platform::json::Value operation;
  };
  std::vector<OutboxRow> outbox() {
    std::vector<OutboxRow> rows;
    auto stmt = db().prepare("SELECT id, push_state, payload_json FROM sync_outbox ORDER BY rowid");
    while (stmt && stmt->step().value_or(false)) {
      auto value = platform::json::parse(stmt->column_text(2));
      rows.push_back({stmt->column_text(0), stmt->column_text(1), value.value_or(platform::json::Value())});
    }
    return rows;
  }

  std::string text_of(const platform::json::Value& v, std::string_view member) {
    const auto* m = v.get(member);
    return m != nullptr && m->is_string() ? m->as_string() : "<none>";
  }

  std::optional<WorkspaceStore> store_;
  std::int64_t next_position_ = 0;
  std::string table_id_;
};

}  // namespace korvell::storage::testing
