// An in-memory database with the two record tables compiled SQL reads, for
// running compiled fragments against real rows.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/field_def.hpp"
#include "model/field_type.hpp"
#include "model/formula_definition.hpp"
#include "query/sql_fragment.hpp"

namespace korvell::query::testing {

class RecordFixture {
 public:
  RecordFixture() {
    sqlite3_open(":memory:", &db_);
    exec(
        "CREATE TABLE local_records (id TEXT PRIMARY KEY, table_id TEXT NOT NULL, position INTEGER NOT NULL, "
        "created_at_utc_ms INTEGER NOT NULL, updated_at_utc_ms INTEGER NOT NULL);"
        "CREATE TABLE local_record_data (record_id TEXT NOT NULL, table_id TEXT NOT NULL, fields BLOB NOT NULL);");
  }
  ~RecordFixture() { sqlite3_close(db_); }
  RecordFixture(const RecordFixture&) = delete;
  RecordFixture& operator=(const RecordFixture&) = delete;

  void exec(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      std::string text = message ? message : "?";
      sqlite3_free(message);
      throw std::runtime_error(text + " in " + sql);
    }
  }

  // fields_json is stored as JSONB, as the workspace stores it.
  void add(const std::string& id, std::int64_t position, const std::string& fields_json, std::int64_t created = 0,
           std::int64_t updated = 0) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db_, "INSERT INTO local_records VALUES (?, 't', ?, ?, ?)", -1, &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(stmt, 2, position);
    sqlite3_bind_int64(stmt, 3, created);
    sqlite3_bind_int64(stmt, 4, updated);
    sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    sqlite3_prepare_v2(db_, "INSERT INTO local_record_data VALUES (?, 't', jsonb(?))", -1, &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 2, fields_json.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(stmt) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db_));
    sqlite3_finalize(stmt);
  }

  // Ids of the records that satisfy `where`, in the given order.
  std::vector<std::string> ids(const SqlFragment& where, const std::string& order_by = "r.position ASC, r.id ASC",
                               const SqlParams& order_params = {}) {
    const std::string sql =
        "SELECT r.id FROM local_records r LEFT JOIN local_record_data d ON d.record_id = r.id "
        "WHERE (" +
        where.sql + ") ORDER BY " + order_by;
    SqlParams params = where.params;
    append_params(params, order_params);
    return run(sql, params);
  }

  std::vector<std::string> run(const std::string& sql, const SqlParams& params) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in " + sql);
    }
    if (sqlite3_bind_parameter_count(stmt) != static_cast<int>(params.size())) {
      sqlite3_finalize(stmt);
      throw std::runtime_error("parameter count differs from the marks in " + sql);
    }
    for (std::size_t i = 0; i < params.size(); ++i) bind(stmt, static_cast<int>(i) + 1, params[i]);
    std::vector<std::string> out;
    int rc = 0;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    }
    std::string error = rc == SQLITE_DONE ? "" : sqlite3_errmsg(db_);
    sqlite3_finalize(stmt);
    if (!error.empty()) throw std::runtime_error(error + " in " + sql);
    return out;
  }

  sqlite3* handle() { return db_; }

 private:
  static void bind(sqlite3_stmt* stmt, int index, const SqlParam& p) {
    if (const auto* t = p.if_text()) {
      sqlite3_bind_text(stmt, index, t->c_str(), static_cast<int>(t->size()), SQLITE_TRANSIENT);
    } else if (const auto* r = p.if_real()) {
      sqlite3_bind_double(stmt, index, *r);
    } else if (const auto* b = p.if_boolean()) {
      sqlite3_bind_int(stmt, index, *b ? 1 : 0);
    } else {
      sqlite3_bind_null(stmt, index);
    }
  }
  sqlite3* db_ = nullptr;
};

inline model::FieldDef field(std::string id, model::FieldType type) {
  return model::FieldDef{id, id, id, std::move(type)};
}

inline model::FieldType formula_type(std::string expression,
                                     std::optional<model::FormulaResultType> result = std::nullopt) {
  model::FormulaDefinition d;
  d.expression = std::move(expression);
  d.result_type = result;
  return model::FieldType(model::FieldType::Formula{d});
}

}  // namespace korvell::query::testing
