#include "storage/tables/rows/dedupe/dedupe_index.hpp"

#include <limits>
#include <set>

#include "model/identifier.hpp"
#include "platform/json/read.hpp"
#include "platform/json/value.hpp"
#include "platform/json/write.hpp"
#include "storage/database/sqlite/sql_steps.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/history/desktop_commit.hpp"
#include "storage/records/field_type_json.hpp"
#include "storage/records/table_dedupe_json.hpp"

namespace korvell::storage {

namespace json = platform::json;

Result<void> check_dedupe_tiers(const std::vector<std::vector<std::string>>& tiers) {
  return formula::validate_dedupe_tiers(tiers);
}

Result<std::optional<model::TableDedupe>> read_table_dedupe(WorkspaceStore& store, std::string_view table_id) {
  if (!model::is_valid_identifier(table_id)) return invalid_value("table");
  auto text = query_optional_string(store.connection(),
                                    "SELECT dedupe_json FROM local_table_dedupe WHERE table_id = ?1", table_id);
  if (!text) return std::unexpected(text.error());
  if (!*text) return std::optional<model::TableDedupe>();
  // Specs written before keep_newest existed read as keeping the oldest row.
  auto value = json::parse(**text, json::ReadOptions{json::DuplicateMembers::KeepAll});
  if (!value || !value->is_object()) return invalid_value("dedupe keys");
  std::set<std::string> names;
  for (const auto& [name, member] : value->as_object()) {
    bool known = name == "enabled" || name == "tiers" || name == "keep_newest";
    if (!known || !names.insert(name).second) return invalid_value("dedupe keys");
  }
  if (!names.contains("keep_newest")) value->as_object().append("keep_newest", json::Value(false));
  auto spec = json_forms::table_dedupe_from_value(*value);
  if (!spec) return invalid_value("dedupe keys");
  return std::optional<model::TableDedupe>(std::move(*spec));
}

Result<void> write_table_dedupe(Connection& connection, std::string_view table_id, const model::TableDedupe& spec) {
  if (auto ok = check_dedupe_tiers(spec.tiers); !ok) return ok;
  std::string text = json_forms::table_dedupe_to_json(spec);
  if (text.size() > kMaxDedupeJsonBytes) return invalid_value("dedupe keys");
  if (auto ok = run_sql(connection,
                        "INSERT INTO local_table_dedupe (table_id, dedupe_json, enabled, indexed_spec) "
                        "SELECT id, ?2, ?3, NULL FROM local_tables WHERE id = ?1 "
                        "ON CONFLICT(table_id) DO UPDATE SET indexed_spec = CASE WHEN "
                        "local_table_dedupe.dedupe_json = excluded.dedupe_json THEN local_table_dedupe.indexed_spec "
                        "ELSE NULL END, dedupe_json = excluded.dedupe_json, enabled = excluded.enabled",
                        table_id, text, static_cast<std::int64_t>(spec.enabled ? 1 : 0));
      !ok) {
    return ok;
  }
  if (changed_rows(connection) != 1) return invalid_value("table");
  return {};
}

Result<std::string> indexed_spec_text(const std::vector<std::vector<std::string>>& tiers, const FieldTypeMap& stored) {
  json::Array tier_values;
  std::set<std::string> used;
  for (const auto& tier : tiers) {
    json::Array ids;
    for (const auto& id : tier) {
      ids.push_back(json::Value(id));
      used.insert(id);
    }
    tier_values.push_back(json::Value(std::move(ids)));
  }
  json::Object types;
  for (const auto& id : used) {
    auto type = stored.find(id);
    if (type == stored.end()) return invalid_value("dedupe keys");
    auto value = json_forms::field_type_to_value(type->second);
    if (!value) return invalid_value("dedupe keys");
    types.append(id, std::move(*value));
  }
  return json::write(json::Value(json::Array{json::Value(std::move(tier_values)), json::Value(std::move(types))}));
}

Result<std::int64_t> count_dirty_dedupe_rows(Connection& connection, std::string_view table_id) {
  return query_int(connection, "SELECT count(*) FROM local_dedupe_dirty WHERE table_id = ?1", table_id);
}

Result<void> write_dedupe_keys(Connection& connection, std::string_view table_id,
                               const std::vector<std::pair<std::string, std::vector<std::string>>>& entries) {
  auto remove_keys = connection.prepare("DELETE FROM local_dedupe_keys WHERE table_id = ?1 AND record_id = ?2");
  auto insert_key = connection.prepare(
      "INSERT OR IGNORE INTO local_dedupe_keys (table_id, dedupe_key, record_id) VALUES (?1, ?2, ?3)");
  auto clear_mark = connection.prepare("DELETE FROM local_dedupe_dirty WHERE table_id = ?1 AND record_id = ?2");
  if (!remove_keys || !insert_key || !clear_mark) return storage_failed();
  for (const auto& [record_id, keys] : entries) {
    remove_keys->reset();
    if (!bind_all(*remove_keys, table_id, record_id)) return storage_failed();
    if (auto ok = remove_keys->run(); !ok) return ok;
    for (const auto& key : keys) {
      insert_key->reset();
      if (!bind_all(*insert_key, table_id, key, record_id)) return storage_failed();
      if (auto ok = insert_key->run(); !ok) return ok;
    }
    clear_mark->reset();
    if (!bind_all(*clear_mark, table_id, record_id)) return storage_failed();
    if (auto ok = clear_mark->run(); !ok) return ok;
  }
  return {};
}

Result<std::int64_t> refresh_dedupe_index(WorkspaceStore& store, std::string_view table_id,
                                          const std::vector<std::vector<std::string>>& tiers,
                                          const std::vector<FieldDef>& fields, bool bounded) {
  FieldTypeMap stored = stored_field_types(fields);
  auto spec_text = indexed_spec_text(tiers, stored);
  if (!spec_text) return std::unexpected(spec_text.error());
  Connection& c = store.connection();
  auto tx = WriteTransaction::begin(c);
  if (!tx) return std::unexpected(tx.error());

  auto indexed = query_optional_string(c, "SELECT indexed_spec FROM local_table_dedupe WHERE table_id = ?1", table_id);
  if (!indexed) return std::unexpected(indexed.error());
  if (!*indexed || **indexed != *spec_text) {
    if (auto ok = c.exec("SAVEPOINT dedupe_index_reset"); !ok) return std::unexpected(ok.error());
    auto reset = [&]() -> Result<void> {
      if (auto ok = run_sql(c, "DELETE FROM local_dedupe_keys WHERE table_id = ?1", table_id); !ok) return ok;
      if (auto ok = run_sql(c, "DELETE FROM local_dedupe_dirty WHERE table_id = ?1", table_id); !ok) return ok;
      if (auto ok = run_sql(c,
                            "INSERT INTO local_dedupe_dirty (table_id, record_id) SELECT table_id, record_id "
                            "FROM local_record_data WHERE table_id = ?1",
                            table_id);
          !ok) {
        return ok;
      }
      return run_sql(c, "UPDATE local_table_dedupe SET indexed_spec = ?2 WHERE table_id = ?1", table_id, *spec_text);
    }();
    if (!reset) {
      (void)c.exec("ROLLBACK TO dedupe_index_reset; RELEASE dedupe_index_reset");
      return std::unexpected(reset.error());
    }
    if (auto ok = c.exec("RELEASE dedupe_index_reset"); !ok) return std::unexpected(ok.error());
  }

  FieldTypeMap all_types = field_type_map(fields);
  formula::DedupeFieldMap kinds = dedupe_field_map(stored);
  std::int64_t budget = bounded ? kDedupeRefreshBatch : std::numeric_limits<std::int64_t>::max();
  while (budget > 0) {
    std::vector<std::pair<std::string, std::vector<std::string>>> batch;
    {
      auto stmt = c.prepare(
          "SELECT k.record_id, COALESCE(json(d.fields), '{}') FROM local_dedupe_dirty k "
          "LEFT JOIN local_record_data d ON d.record_id = k.record_id WHERE k.table_id = ?1 LIMIT ?2");
      if (!stmt || !bind_all(*stmt, table_id, std::min(budget, kDedupeRefreshBatch))) return storage_failed();
      while (true) {
        auto row = stmt->step();
        if (!row) return std::unexpected(row.error());
        if (!*row) break;
        auto values = decode_record_fields(stmt->column_text(1), all_types, false);
        if (!values) return std::unexpected(values.error());
        batch.emplace_back(stmt->column_text(0), formula::dedupe_keys_for_record(*values, kinds, tiers));
      }
    }
    if (batch.empty()) break;
    if (auto ok = write_dedupe_keys(c, table_id, batch); !ok) return std::unexpected(ok.error());
    budget -= static_cast<std::int64_t>(batch.size());
  }
  std::int64_t remaining = 0;
  if (bounded) {
    auto dirty = count_dirty_dedupe_rows(c, table_id);
    if (!dirty) return std::unexpected(dirty.error());
    remaining = std::max<std::int64_t>(*dirty, 0);
  }
  if (auto ok = tx->commit(); !ok) return std::unexpected(ok.error());
  return remaining;
}

Result<std::int64_t> refresh_table_dedupe_keys(WorkspaceStore& store, std::string_view table_id) {
  auto spec = read_table_dedupe(store, table_id);
  if (!spec) return std::unexpected(spec.error());
  if (!*spec) return 0;
  auto fields = load_table_fields(store, table_id);
  if (!fields) return std::unexpected(fields.error());
  auto plan = formula::active_dedupe_spec(**spec, dedupe_field_map(stored_field_types(*fields)));
  if (!plan) return 0;
  return refresh_dedupe_index(store, table_id, plan->tiers, *fields, true);
}

Result<void> refresh_all_dedupe_indexes(WorkspaceStore& store) {
  std::vector<std::string> tables;
  {
    auto stmt = store.connection().prepare("SELECT table_id FROM local_table_dedupe WHERE enabled = 1");
    if (!stmt) return std::unexpected(stmt.error());
    auto listed = first_column_texts(*stmt);
    if (!listed) return std::unexpected(listed.error());
    tables = std::move(*listed);
  }
  for (const auto& table : tables) {
    while (true) {
      auto left = refresh_table_dedupe_keys(store, table);
      if (!left) return std::unexpected(left.error());
      if (*left == 0) break;
    }
  }
  return {};
}

}  // namespace korvell::storage
