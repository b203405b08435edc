#include "storage/records/table_schema.hpp"

#include "formula/formula_checks.hpp"
#include "model/identifier.hpp"
#include "model/labels.hpp"
#include "storage/database/ids.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/records/field_type_json.hpp"

namespace korvell::storage {

Result<std::vector<FieldDef>> load_table_fields(Connection& connection, std::string_view table_id) {
  if (is_blank(table_id)) return fail(ModelError::EmptyValue{"table"});
  auto stmt = connection.cached(
      "SELECT id, key, label, field_type_json, formula_json FROM local_fields WHERE table_id = ?1 "
      "ORDER BY position, id");
  if (!stmt) return std::unexpected(stmt.error());
  if (!(*stmt)->bind(1, table_id)) return storage_failed();
  std::vector<FieldDef> fields;
  while (true) {
    auto row = (*stmt)->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) break;
    std::string type_text = (*stmt)->column_text(3);
    std::optional<std::string> formula_text = (*stmt)->column_optional_text(4);
    auto type = json_forms::field_type_from_stored_row(
        type_text, formula_text ? std::optional<std::string_view>(*formula_text) : std::nullopt);
    if (!type) return storage_failed();
    fields.push_back(
        FieldDef{(*stmt)->column_text(0), (*stmt)->column_text(1), (*stmt)->column_text(2), std::move(*type)});
  }
  return fields;
}

Result<std::vector<FieldDef>> load_table_fields(WorkspaceStore& store, std::string_view table_id) {
  return load_table_fields(store.connection(), table_id);
}

Result<std::optional<TableSchema>> load_table_with_fields(WorkspaceStore& store, std::string_view table_id) {
  if (is_blank(table_id)) return fail(ModelError::EmptyValue{"table"});
  TableSchema table;
  {
    auto stmt = store.connection().cached("SELECT id, name FROM local_tables WHERE id = ?1");
    if (!stmt) return std::unexpected(stmt.error());
    if (!(*stmt)->bind(1, table_id)) return storage_failed();
    auto row = (*stmt)->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) return std::optional<TableSchema>();
    table.id = (*stmt)->column_text(0);
    table.name = (*stmt)->column_text(1);
  }
  auto fields = load_table_fields(store, table.id);
  if (!fields) return std::unexpected(fields.error());
  table.fields = std::move(*fields);
  return std::optional<TableSchema>(std::move(table));
}

Result<std::vector<TableSchema>> load_workspace_tables(WorkspaceStore& store, std::string_view workspace_id) {
  if (is_blank(workspace_id)) return fail(ModelError::EmptyValue{"project"});
  std::vector<TableSchema> tables;
  {
    auto stmt = store.connection().prepare(
        "SELECT id, name FROM local_tables WHERE workspace_id = ?1 ORDER BY created_at_utc_ms, rowid");
    if (!stmt || !stmt->bind(1, workspace_id)) return storage_failed();
    while (true) {
      auto row = stmt->step();
      if (!row) return std::unexpected(row.error());
      if (!*row) break;
      tables.push_back(TableSchema{stmt->column_text(0), stmt->column_text(1), {}});
    }
  }
  for (auto& table : tables) {
    auto fields = load_table_fields(store, table.id);
    if (!fields) return std::unexpected(fields.error());
    table.fields = std::move(*fields);
  }
  return tables;
}

Result<std::optional<std::string>> table_workspace_id(WorkspaceStore& store, std::string_view table_id) {
  auto stmt = store.connection().cached("SELECT workspace_id FROM local_tables WHERE id = ?1");
  if (!stmt) return std::unexpected(stmt.error());
  if (!(*stmt)->bind(1, table_id)) return storage_failed();
  auto row = (*stmt)->step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::optional<std::string>();
  return std::optional<std::string>((*stmt)->column_text(0));
}

Result<std::int64_t> table_field_count(WorkspaceStore& store, std::string_view table_id) {
  auto stmt = store.connection().cached("SELECT COUNT(*) FROM local_fields WHERE table_id = ?1");
  if (!stmt) return std::unexpected(stmt.error());
  if (!(*stmt)->bind(1, table_id)) return storage_failed();
  auto row = (*stmt)->step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return storage_failed();
  return (*stmt)->column_int64(0);
}

Result<void> validate_field_def(const FieldDef& field) {
  if (!model::is_valid_identifier(field.id)) return invalid_value("field");
  if (!model::is_valid_identifier(field.key)) return invalid_value("field key");
  if (!model::validate_label_text("field label", field.label)) return invalid_value("field label");
  if (const auto* formula = field.type.get_if<model::FieldType::Formula>()) {
    if (auto ok = formula::validate_formula_definition(formula->definition); !ok) return ok;
  }
  return model::validate_field_type(field.type);
}

Result<void> check_short_label(std::string_view label, std::string_view subject) {
  if (label.size() > kMaxFieldLabelBytes) return invalid_value(std::string(subject));
  if (!model::validate_label_text(subject, label)) return invalid_value(std::string(subject));
  return {};
}

const FieldDef* find_table_field(const std::vector<FieldDef>& fields, std::string_view id) {
  return model::find_field(fields, id);
}

}  // namespace korvell::storage
