// Stores and small tables for the table storage tests: an unkeyed in-memory
// store (no restore points), a keyed file store (restore points), and
// helpers that read rows back.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "model/attribution/attribution.hpp"
#include "model/enrichment_config.hpp"
#include "model/formula_definition.hpp"
#include "storage/database/sqlite/sql_steps.hpp"
#include "storage/database/workspace_opener.hpp"
#include "storage/history/desktop_commit.hpp"
#include "storage/tables/table_creation.hpp"
#include "store_fixtures.hpp"
#include "temp_folder.hpp"

namespace korvell::storage::testing {

inline WorkspaceStore memory_store() {
  auto store = open_in_memory_workspace_store();
  if (!store) throw std::runtime_error("in-memory store did not open");
  return std::move(*store);
}

inline std::int64_t count_rows(WorkspaceStore& store, const std::string& sql) {
  auto n = query_int(store.connection(), sql);
  if (!n) ADD_FAILURE() << sql << ": " << store.connection().last_error_message();
  return n ? *n : -1;
}

inline std::optional<std::string> text_of(WorkspaceStore& store, const std::string& sql) {
  auto v = query_optional_string(store.connection(), sql);
  return v ? *v : std::optional<std::string>("<error>");
}

// Creates a table holding the given fields (after its "Name" field) under a
// "Create table" commit; returns the plan.
inline NewTablePlan make_table(WorkspaceStore& store, const std::string& name,
                               std::vector<FieldDef> extra_fields = {}) {
  auto plan = plan_new_table(store, name);
  if (!plan) throw std::runtime_error("plan failed: " + plan.error().message());
  for (auto& f : extra_fields) plan->fields.push_back(std::move(f));
  CommitScope scope;
  scope.table_ids = {plan->id};
  auto commit = prepare_change(
      store, ChangeSpec{"Create table", CommitKind::TableCreated, scope, {}, ChangeOrigin::User, RestorePoint::Skip});
  if (!commit) throw std::runtime_error("commit failed: " + commit.error().message());
  auto created = create_table(store, store.workspace_id(), *plan, *commit);
  if (!created) throw std::runtime_error("create failed: " + created.error().message());
  return *plan;
}

inline FieldDef field(const std::string& id, const std::string& label,
                      model::FieldType type = model::FieldType::Text{}) {
  return FieldDef{id, id, label, std::move(type)};
}

inline model::FieldType enrichment_type(const std::string& provider = "korvell", const std::string& method = "m") {
  model::EnrichmentConfig config;
  config.provider_id = provider;
  config.method_id = method;
  config.output_path = "/";
  return model::FieldType::Enrichment{model::Indirect<model::EnrichmentConfig>(std::move(config))};
}

inline model::FieldType formula_type(const std::string& expression, std::vector<std::string> references = {}) {
  model::FormulaDefinition definition;
  definition.expression = expression;
  definition.referenced_field_ids = std::move(references);
  return model::FieldType::Formula{definition};
}

inline void bind_cloud(WorkspaceStore& store, const std::string& mode = "cloud_primary") {
  auto ok = run_sql(store.connection(), "INSERT INTO sync_workspace_state (workspace_id, data_mode) VALUES (?1, ?2)",
                    std::string("cloud_ws"), mode);
  if (!ok) throw std::runtime_error("sync state insert failed");
}

// Inserts a record and its data row directly, bypassing the writers (and so
// the search index); for read tests that need exact stored documents.
inline void insert_raw_record(WorkspaceStore& store, const std::string& table_id, const std::string& id,
                              std::int64_t position, const std::string& json) {
  auto& c = store.connection();
  ASSERT_TRUE(run_sql(c, "INSERT OR IGNORE INTO local_search_write_owner (id) VALUES (1)"));
  ASSERT_TRUE(run_sql(c,
                      "INSERT INTO local_records (id, table_id, position, created_at_utc_ms, updated_at_utc_ms) "
                      "VALUES (?1, ?2, ?3, 0, 0)",
                      id, table_id, position));
  ASSERT_TRUE(run_sql(c,
                      "INSERT INTO local_record_data (record_id, table_id, fields, updated_at_utc_ms) "
                      "VALUES (?1, ?2, jsonb(?3), 0)",
                      id, table_id, json));
  ASSERT_TRUE(run_sql(c, "DELETE FROM local_search_write_owner"));
}

inline std::vector<std::string> outbox_kinds(WorkspaceStore& store) {
  std::vector<std::string> kinds;
  auto stmt = store.connection().prepare("SELECT payload_json ->> '$.payload.kind' FROM sync_outbox ORDER BY rowid");
  while (stmt && *stmt->step()) kinds.push_back(stmt->column_text(0));
  return kinds;
}

}  // namespace korvell::storage::testing

namespace korvell::model {
inline void PrintTo(const ModelError& e, std::ostream* os) { *os << e.kind_name() << ": " << e.message(); }
}  // namespace korvell::model
