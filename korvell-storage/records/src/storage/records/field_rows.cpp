#include "storage/records/field_rows.hpp"

#include <map>

#include "model/unicode_text.hpp"
#include "platform/crypto/sha256.hpp"
#include "platform/encoding/hex.hpp"
#include "platform/json/read.hpp"
#include "platform/json/value.hpp"
#include "platform/json/write.hpp"
#include "storage/database/ids.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/records/enrichment_config_json.hpp"
#include "storage/records/field_type_json.hpp"

namespace korvell::storage {

namespace json = platform::json;

namespace {

std::string label_key(std::string_view label) { return model::unicode_lower(model::trim_unicode(label)); }

bool is_enrichment(const model::FieldType& type) { return type.kind() == model::FieldTypeKind::Enrichment; }

Result<bool> id_is_new(Connection& c, std::string_view field_id) {
  auto stmt = c.cached("SELECT NOT EXISTS (SELECT 1 FROM local_fields WHERE id = ?1)");
  if (!stmt || !(*stmt)->bind(1, field_id)) return storage_failed();
  auto row = (*stmt)->step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return storage_failed();
  return (*stmt)->column_int64(0) != 0;
}

Result<bool> field_in_table(Connection& c, std::string_view field_id, std::string_view table_id) {
  auto stmt = c.cached("SELECT EXISTS (SELECT 1 FROM local_fields WHERE id = ?1 AND table_id = ?2)");
  if (!stmt || !(*stmt)->bind(1, field_id) || !(*stmt)->bind(2, table_id)) return storage_failed();
  auto row = (*stmt)->step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return storage_failed();
  return (*stmt)->column_int64(0) != 0;
}

Result<void> refresh_auto_run_grant(WorkspaceStore& store, std::string_view table_id, const FieldDef& field) {
  Connection& c = store.connection();
  std::string ids_text;
  std::string hashes_text;
  {
    auto stmt = c.cached(
        "SELECT field_ids_json, field_config_hashes_json FROM table_auto_run_grants WHERE table_id = ?1 "
        "AND state IN ('active', 'paused_until_reset') LIMIT 1");
    if (!stmt || !(*stmt)->bind(1, table_id)) return storage_failed();
    auto row = (*stmt)->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) return {};
    ids_text = (*stmt)->column_text(0);
    hashes_text = (*stmt)->column_text(1);
  }
  auto ids_value = json::parse(ids_text);
  auto hashes_value = json::parse(hashes_text);
  if (!ids_value || !ids_value->is_array() || !hashes_value || !hashes_value->is_object()) {
    return invalid_value("auto-run fields");
  }
  std::vector<std::string> ids;
  for (const auto& v : ids_value->as_array()) {
    if (!v.is_string()) return invalid_value("auto-run fields");
    ids.push_back(v.as_string());
  }
  std::map<std::string, std::string> hashes;
  for (const auto& [name, v] : hashes_value->as_object()) {
    if (!v.is_string()) return invalid_value("auto-run fields");
    hashes[name] = v.as_string();
  }
  for (const auto& id : ids) {
    if (id == field.id) return {};
  }
  std::vector<std::string> kept;
  for (const auto& id : ids) {
    auto present = field_in_table(c, id, table_id);
    if (!present) return std::unexpected(present.error());
    if (*present) {
      kept.push_back(id);
    } else {
      hashes.erase(id);
    }
  }
  auto hash = enrichment_config_hash(field.type);
  if (!hash) return std::unexpected(hash.error());
  kept.push_back(field.id);
  hashes[field.id] = *hash;
  json::Array ids_out;
  for (const auto& id : kept) ids_out.push_back(json::Value(id));
  json::Object hashes_out;
  for (const auto& [id, h] : hashes) hashes_out.append(id, json::Value(h));
  auto update = c.cached(
      "UPDATE table_auto_run_grants SET field_ids_json = ?2, field_config_hashes_json = ?3 WHERE table_id = ?1");
  if (!update) return std::unexpected(update.error());
  std::string ids_json = json::write(json::Value(std::move(ids_out)));
  std::string hashes_json = json::write(json::Value(std::move(hashes_out)));
  if (!(*update)->bind(1, table_id) || !(*update)->bind(2, std::string_view(ids_json)) ||
      !(*update)->bind(3, std::string_view(hashes_json))) {
    return storage_failed();
  }
  return (*update)->run();
}

}  // namespace

std::string default_view_id(std::string_view table_id) { return "view_default_" + std::string(table_id); }

Result<std::string> field_type_json_text(const model::FieldType& type) {
  auto text = json_forms::serialize_field_type(type);
  if (!text) return storage_failed();
  return *text;
}

Result<std::string> enrichment_config_hash(const model::FieldType& enrichment_type) {
  const auto* enrichment = enrichment_type.get_if<model::FieldType::Enrichment>();
  if (enrichment == nullptr) return invalid_value("field");
  auto hash = json_forms::enrichment_config_hash(*enrichment->config);
  if (!hash) return invalid_value("field");
  return *hash;
}

Result<void> check_table_field_limits(WorkspaceStore& store, std::string_view table_id,
                                      const std::vector<FieldDef>& fields) {
  std::map<std::string, std::string> by_label;                // label key -> field id
  std::map<std::string, std::pair<std::string, bool>> by_id;  // id -> (label key, enrichment)
  std::int64_t enrichment_count = 0;
  {
    auto stmt = store.connection().cached("SELECT id, field_type_json, label FROM local_fields WHERE table_id = ?1");
    if (!stmt || !(*stmt)->bind(1, table_id)) return storage_failed();
    while (true) {
      auto row = (*stmt)->step();
      if (!row) return std::unexpected(row.error());
      if (!*row) break;
      std::string type_text = (*stmt)->column_text(1);
      // A legacy formula row is no enrichment field.
      auto type = json_forms::field_type_from_stored_row(type_text, std::nullopt);
      if (!type) return storage_failed();
      std::string id = (*stmt)->column_text(0);
      std::string key = label_key((*stmt)->column_text(2));
      bool enrichment = is_enrichment(*type);
      enrichment_count += enrichment ? 1 : 0;
      by_label[key] = id;
      by_id[id] = {key, enrichment};
    }
  }
  bool added_enrichment = false;
  for (const auto& field : fields) {
    bool enrichment = is_enrichment(field.type);
    std::int64_t change = 0;
    if (auto it = by_id.find(field.id); it != by_id.end()) {
      bool was = it->second.second;
      by_label.erase(it->second.first);
      by_id.erase(it);
      change = (enrichment ? 1 : 0) - (was ? 1 : 0);
      if (enrichment && !was) added_enrichment = true;
    } else {
      if (by_id.size() >= kMaxTableFields) return invalid_value("table field limit");
      change = enrichment ? 1 : 0;
      if (enrichment) added_enrichment = true;
    }
    std::string key = label_key(field.label);
    if (auto holder = by_label.find(key); holder != by_label.end()) {
      return fail(ModelError::FieldLabelTaken{holder->second});
    }
    by_label[key] = field.id;
    by_id[field.id] = {key, enrichment};
    enrichment_count += change;
    if (added_enrichment && enrichment_count > static_cast<std::int64_t>(kMaxEnrichmentFields)) {
      return invalid_value("table enrichment field limit");
    }
  }
  return {};
}

Result<void> upsert_field_row(WorkspaceStore& store, std::string_view table_id, const FieldDef& field,
                              std::int64_t position, std::int64_t now) {
  Connection& c = store.connection();
  {
    auto owner = c.cached("SELECT table_id FROM local_fields WHERE id = ?1");
    if (!owner || !(*owner)->bind(1, std::string_view(field.id))) return storage_failed();
    auto row = (*owner)->step();
    if (!row) return std::unexpected(row.error());
    if (*row && (*owner)->column_text(0) != table_id) {
      return invalid_value("field id: already used by another table in this workspace");
    }
  }
  auto type_json = field_type_json_text(field.type);
  if (!type_json) return std::unexpected(type_json.error());
  {
    auto insert = c.cached(
        "INSERT INTO local_fields (id, table_id, key, label, field_type_json, formula_json, position, "
        "created_at_utc_ms, updated_at_utc_ms) VALUES (?1, ?2, ?3, ?4, ?5, NULL, ?6, ?7, ?7) "
        "ON CONFLICT(id) DO UPDATE SET table_id = excluded.table_id, key = excluded.key, label = excluded.label, "
        "field_type_json = excluded.field_type_json, formula_json = excluded.formula_json, "
        "position = excluded.position, updated_at_utc_ms = excluded.updated_at_utc_ms");
    if (!insert) return std::unexpected(insert.error());
    auto& s = **insert;
    if (!s.bind(1, std::string_view(field.id)) || !s.bind(2, table_id) || !s.bind(3, std::string_view(field.key)) ||
        !s.bind(4, std::string_view(field.label)) || !s.bind(5, std::string_view(*type_json)) || !s.bind(6, position) ||
        !s.bind(7, now)) {
      return storage_failed();
    }
    if (auto r = s.run(); !r) return r;
  }
  auto column = c.cached(
      "INSERT INTO local_view_columns (table_id, view_id, field_id, width_px, visible, position, updated_at_utc_ms) "
      "VALUES (?1, ?2, ?3, 180, 1, ?4, ?5) ON CONFLICT(table_id, view_id, field_id) DO NOTHING");
  if (!column) return std::unexpected(column.error());
  std::string view_id = default_view_id(table_id);
  if (!(*column)->bind(1, table_id) || !(*column)->bind(2, std::string_view(view_id)) ||
      !(*column)->bind(3, std::string_view(field.id)) || !(*column)->bind(4, position) || !(*column)->bind(5, now)) {
    return storage_failed();
  }
  return (*column)->run();
}

Result<void> insert_field(WorkspaceStore& store, std::string_view table_id, const FieldDef& field,
                          std::int64_t position, std::int64_t now) {
  if (auto ok = check_short_label(field.label, "field label"); !ok) return ok;
  if (auto ok = validate_field_def(field); !ok) return ok;
  auto is_new = id_is_new(store.connection(), field.id);
  if (!is_new) return std::unexpected(is_new.error());
  if (auto ok = check_table_field_limits(store, table_id, {field}); !ok) return ok;
  if (auto ok = upsert_field_row(store, table_id, field, position, now); !ok) return ok;
  if (*is_new && is_enrichment(field.type)) return refresh_auto_run_grant(store, table_id, field);
  return {};
}

}  // namespace korvell::storage
