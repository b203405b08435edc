#include "storage/enrichment/table_methods/match_key_index.hpp"

#include <string>
#include <utility>
#include <vector>

#include "formula/match_keys/cell_match_key.hpp"
#include "storage/database/sqlite/sql_steps.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/history/desktop_commit.hpp"
#include "storage/records/field_rows.hpp"
#include "storage/records/record_reading.hpp"

namespace korvell::storage {
namespace {

Result<bool> field_needs_rebuild(Connection& connection, std::string_view table_id, std::string_view field_id,
                                 const std::string& type_json) {
  auto stmt = connection.cached("SELECT indexed_type FROM local_match_fields WHERE table_id = ?1 AND field_id = ?2");
  if (!stmt) return std::unexpected(stmt.error());
  if (auto ok = bind_all(**stmt, table_id, field_id); !ok) return std::unexpected(ok.error());
  auto row = (*stmt)->step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return true;
  auto stored = (*stmt)->column_optional_text(0);
  return !stored || *stored != type_json;
}

Result<void> rebuild_field(Connection& connection, std::string_view table_id, std::string_view field_id,
                           const std::string& type_json) {
  if (auto ok = run_sql(connection,
                        "INSERT INTO local_match_fields (table_id, field_id, indexed_type) VALUES (?1, ?2, ?3) "
                        "ON CONFLICT (table_id, field_id) DO UPDATE SET indexed_type = excluded.indexed_type",
                        table_id, field_id, type_json);
      !ok) {
    return ok;
  }
  if (auto ok =
          run_sql(connection, "DELETE FROM local_match_keys WHERE table_id = ?1 AND field_id = ?2", table_id, field_id);
      !ok) {
    return ok;
  }
  return run_sql(connection,
                 "INSERT OR IGNORE INTO local_match_dirty (table_id, record_id) "
                 "SELECT table_id, record_id FROM local_record_data WHERE table_id = ?1",
                 table_id);
}

// The fields of the table that are indexed, with their current types.
Result<std::vector<FieldDef>> indexed_fields(WorkspaceStore& store, std::string_view table_id) {
  auto fields = load_table_fields(store, table_id);
  if (!fields) return std::unexpected(fields.error());
  auto stmt = store.connection().cached("SELECT field_id FROM local_match_fields WHERE table_id = ?1");
  if (!stmt) return std::unexpected(stmt.error());
  if (auto ok = (*stmt)->bind(1, table_id); !ok) return std::unexpected(ok.error());
  std::vector<std::string> ids;
  while (true) {
    auto row = (*stmt)->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) break;
    ids.push_back((*stmt)->column_text(0));
  }
  std::vector<FieldDef> kept;
  for (auto& field : *fields) {
    for (const auto& id : ids) {
      if (id == field.id) {
        kept.push_back(std::move(field));
        break;
      }
    }
  }
  return kept;
}

struct DirtyRecord {
  std::string record_id;
  std::string fields_json;
};

Result<std::vector<DirtyRecord>> read_dirty_batch(Connection& connection, std::string_view table_id) {
  auto stmt = connection.cached(
      "SELECT x.record_id, COALESCE(json(d.fields), '{}') FROM local_match_dirty x "
      "LEFT JOIN local_record_data d ON d.record_id = x.record_id "
      "WHERE x.table_id = ?1 LIMIT ?2");
  if (!stmt) return std::unexpected(stmt.error());
  if (auto ok = bind_all(**stmt, table_id, static_cast<std::int64_t>(kMatchKeyBatch)); !ok) {
    return std::unexpected(ok.error());
  }
  std::vector<DirtyRecord> batch;
  while (true) {
    auto row = (*stmt)->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) break;
    batch.push_back({(*stmt)->column_text(0), (*stmt)->column_text(1)});
  }
  return batch;
}

Result<void> rekey_record(Connection& connection, std::string_view table_id, const std::vector<FieldDef>& fields,
                          const FieldTypeMap& types, const DirtyRecord& record) {
  auto values = decode_record_fields(record.fields_json, types, true);
  if (!values) return std::unexpected(values.error());
  if (auto ok = run_sql(connection, "DELETE FROM local_match_keys WHERE table_id = ?1 AND record_id = ?2", table_id,
                        record.record_id);
      !ok) {
    return ok;
  }
  for (const auto& field : fields) {
    auto value = values->find(field.id);
    if (value == values->end()) continue;
    auto key = formula::cell_match_key(field.type, value->second);
    if (!key) continue;
    if (auto ok = run_sql(connection,
                          "INSERT OR IGNORE INTO local_match_keys (table_id, field_id, match_key, record_id) "
                          "VALUES (?1, ?2, ?3, ?4)",
                          table_id, field.id, *key, record.record_id);
        !ok) {
      return ok;
    }
  }
  return run_sql(connection, "DELETE FROM local_match_dirty WHERE table_id = ?1 AND record_id = ?2", table_id,
                 record.record_id);
}

}  // namespace

Result<void> ensure_match_index(WorkspaceStore& store, std::string_view table_id, std::string_view field_id,
                                const model::FieldType& field_type) {
  auto type_json = field_type_json_text(field_type);
  if (!type_json) return invalid_value("field type");
  auto& connection = store.connection();
  auto tx = WriteTransaction::begin(connection);
  if (!tx) return std::unexpected(tx.error());
  auto rebuild = field_needs_rebuild(connection, table_id, field_id, *type_json);
  if (!rebuild) return std::unexpected(rebuild.error());
  if (*rebuild) {
    if (auto ok = rebuild_field(connection, table_id, field_id, *type_json); !ok) return ok;
  }
  auto fields = indexed_fields(store, table_id);
  if (!fields) return std::unexpected(fields.error());
  FieldTypeMap types = field_type_map(*fields);
  while (true) {
    auto batch = read_dirty_batch(connection, table_id);
    if (!batch) return std::unexpected(batch.error());
    if (batch->empty()) break;
    for (const auto& record : *batch) {
      if (auto ok = rekey_record(connection, table_id, *fields, types, record); !ok) return ok;
    }
  }
  return tx->commit();
}

}  // namespace korvell::storage
