// Small tables for the search, count and read tests: an in-memory store with
// tables, fields and records written straight into the schema (records get
// empty field objects; values go in through the search-owned writes), and a
// rebuild of the cell index from scratch to compare the kept index with.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "storage/database/sqlite/connection.hpp"
#include "storage/database/workspace_opener.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/records/field_type_json.hpp"
#include "storage/tables/search/search_cells.hpp"
#include "storage/tables/search/search_upkeep.hpp"

namespace korvell::storage::testing {

inline void must(const Result<void>& r, const char* what) {
  if (!r) throw std::runtime_error(std::string(what) + ": " + r.error().message());
}

inline WorkspaceStore search_store() {
  auto store = open_in_memory_workspace_store();
  if (!store) throw std::runtime_error("in-memory store did not open");
  return std::move(*store);
}

inline model::FieldDef text_field(const std::string& id, model::FieldType type = model::FieldType::Text{}) {
  return model::FieldDef{id, id, id, std::move(type)};
}

inline void exec_bound(WorkspaceStore& store, const std::string& sql, const std::vector<std::string>& texts) {
  auto stmt = store.connection().prepare(sql);
  if (!stmt) throw std::runtime_error("prepare failed: " + store.connection().last_error_message());
  for (std::size_t i = 0; i < texts.size(); ++i)
    must(stmt->bind(static_cast<int>(i) + 1, std::string_view(texts[i])), "bind");
  must(stmt->run(), sql.c_str());
}

inline void add_table(WorkspaceStore& store, const std::string& table_id, const std::vector<model::FieldDef>& fields) {
  exec_bound(store,
             "INSERT INTO local_tables (id, workspace_id, name, created_at_utc_ms, updated_at_utc_ms) "
             "VALUES (?1, ?2, ?1, 0, 0)",
             {table_id, store.workspace_id()});
  exec_bound(store,
             "INSERT INTO local_table_stats (table_id, record_count, next_position, updated_at_utc_ms) "
             "VALUES (?1, 0, 0, 0)",
             {table_id});
  int position = 0;
  for (const auto& f : fields) {
    auto type = json_forms::serialize_field_type(f.type);
    if (!type) throw std::runtime_error("field type");
    exec_bound(store,
               "INSERT INTO local_fields (id, table_id, key, label, field_type_json, position, created_at_utc_ms, "
               "updated_at_utc_ms) VALUES (?1, ?2, ?3, ?4, ?5, CAST(?6 AS INTEGER), 0, 0)",
               {f.id, table_id, f.key, f.label, *type, std::to_string(position++)});
  }
}

// Appends records with empty field objects at the next positions.
inline void add_records(WorkspaceStore& store, const std::string& table_id, const std::vector<std::string>& ids) {
  for (const auto& id : ids) {
    exec_bound(store,
               "INSERT INTO local_records (id, table_id, position, created_at_utc_ms, updated_at_utc_ms) "
               "SELECT ?1, ?2, next_position, 0, 0 FROM local_table_stats WHERE table_id = ?2",
               {id, table_id});
    exec_bound(
        store,
        "INSERT INTO local_record_data (record_id, table_id, fields, updated_at_utc_ms) VALUES (?1, ?2, jsonb('{}'), 0)",
        {id, table_id});
    exec_bound(store,
               "UPDATE local_table_stats SET record_count = record_count + 1, next_position = next_position + 1 "
               "WHERE table_id = ?1",
               {table_id});
  }
}

// Replaces each record's whole field object through the search-owned write.
inline void put_fields(WorkspaceStore& store, const std::vector<std::pair<std::string, std::string>>& records) {
  std::vector<std::string> ids;
  for (const auto& r : records) ids.push_back(r.first);
  must(search::replace_record_fields(store, search::records_scope(ids), records, 1), "replace fields");
}

// The index's term statistics; equal for two indexes holding the same entries.
inline std::map<std::string, std::pair<std::int64_t, std::int64_t>> index_terms(WorkspaceStore& store) {
  std::map<std::string, std::pair<std::int64_t, std::int64_t>> terms;
  auto stmt = store.connection().prepare("SELECT term, doc, cnt FROM local_search_cells_vocab");
  if (!stmt) throw std::runtime_error("vocab");
  while (*stmt->step()) terms[stmt->column_text(0)] = {stmt->column_int64(1), stmt->column_int64(2)};
  return terms;
}

// The ids of the cells whose entries hold the trigram.
inline std::set<std::int64_t> cells_with(WorkspaceStore& store, const std::string& trigram) {
  std::set<std::int64_t> ids;
  auto stmt =
      store.connection().prepare("SELECT rowid FROM local_search_cells_fts WHERE local_search_cells_fts MATCH ?1");
  if (!stmt) throw std::runtime_error("match");
  must(stmt->bind(1, std::string_view("\"" + trigram + "\"")), "bind");
  while (*stmt->step()) ids.insert(stmt->column_int64(0));
  return ids;
}

// Empties the index and indexes every slotted cell again under today's rules.
inline void rebuild_index(WorkspaceStore& store) {
  must(store.connection().exec("INSERT INTO local_search_cells_fts (local_search_cells_fts) VALUES ('delete-all')"),
       "delete-all");
  must(store.connection().exec(
           "INSERT INTO local_search_cells_fts (rowid, v) "
           "SELECT d.rowid * 1024 + s.slot, substr(CAST(d.fields ->> s.path AS TEXT), 1, 2048) || char(31, 31) "
           "FROM local_record_data d JOIN local_search_field_slots s ON s.table_id = d.table_id "
           "WHERE (d.fields ->> s.path) IS NOT NULL AND NOT (octet_length(CAST(d.fields ->> s.path AS TEXT)) > 512 "
           "AND substr(CAST(d.fields ->> s.path AS TEXT), 1, 1) IN ('{', '[') "
           "AND json_valid(CAST(d.fields ->> s.path AS TEXT)))"),
       "rebuild");
}

}  // namespace korvell::storage::testing
