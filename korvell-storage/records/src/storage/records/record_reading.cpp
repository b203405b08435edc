#include "storage/records/record_reading.hpp"

#include <cmath>

#include "model/cell_override.hpp"
#include "model/unicode_text.hpp"
#include "platform/json/read.hpp"
#include "platform/json/write.hpp"
#include "storage/database/commit_metadata.hpp"
#include "storage/database/ids.hpp"
#include "storage/database/sqlite/sql_steps.hpp"
#include "storage/database/workspace_store.hpp"

namespace korvell::storage {

namespace json = platform::json;
using model::CellValue;
using model::FieldTypeKind;

namespace {

bool parses_as_json(std::string_view text) { return json::parse(text).has_value(); }

// A string that, after leading white space, opens an object or array and
// reads as one.
bool is_structured_json_text(std::string_view text) {
  std::string_view rest = model::trim_unicode(text);
  if (rest.empty() || (rest.front() != '{' && rest.front() != '[')) return false;
  auto v = json::parse(text);
  return v && (v->is_object() || v->is_array());
}

std::optional<CellValue> finite_number(const json::Number& n) {
  double d = n.as_f64();
  if (!std::isfinite(d)) return std::nullopt;
  return CellValue::number(d);
}

std::optional<CellValue> strict_cell(const json::Value& v, const model::FieldType& type) {
  switch (type.kind()) {
    case FieldTypeKind::Text:
    case FieldTypeKind::Url:
    case FieldTypeKind::Email:
    case FieldTypeKind::Phone:
    case FieldTypeKind::SingleSelect:
      if (v.is_string()) return CellValue::text(v.as_string());
      return std::nullopt;
    case FieldTypeKind::Number:
      if (v.is_number()) return finite_number(v.as_number());
      return std::nullopt;
    case FieldTypeKind::Boolean:
      if (v.is_bool()) return CellValue::boolean(v.as_bool());
      return std::nullopt;
    case FieldTypeKind::Date:
      if (v.is_number()) {
        if (auto ms = v.as_number().as_i64()) return CellValue::date(*ms);
      }
      return std::nullopt;
    case FieldTypeKind::Json:
      if (v.is_string() && parses_as_json(v.as_string())) return CellValue::json(v.as_string());
      return std::nullopt;
    case FieldTypeKind::Formula:
      if (v.is_string()) {
        CellValue candidate = CellValue::json(v.as_string());
        if (model::parse_override_cell(candidate)) return candidate;
      }
      return std::nullopt;
    case FieldTypeKind::Enrichment:
      if (v.is_string()) {
        if (is_structured_json_text(v.as_string())) return CellValue::json(v.as_string());
        return CellValue::text(v.as_string());
      }
      if (v.is_number()) return finite_number(v.as_number());
      if (v.is_bool()) return CellValue::boolean(v.as_bool());
      return std::nullopt;
    case FieldTypeKind::MultiSelect:
      if (v.is_string() && is_structured_json_text(v.as_string())) return CellValue::json(v.as_string());
      return std::nullopt;
  }
  return std::nullopt;
}

std::optional<CellValue> lenient_cell(const json::Value& v, const model::FieldType& type) {
  if (auto strict = strict_cell(v, type)) return strict;
  switch (v.kind()) {
    case json::Kind::Null:
      return std::nullopt;
    case json::Kind::Boolean:
      return CellValue::boolean(v.as_bool());
    case json::Kind::Number:
      return finite_number(v.as_number());
    case json::Kind::String:
      return CellValue::text(v.as_string());
    case json::Kind::Array:
    case json::Kind::Object:
      return CellValue::json(json::write(v));
  }
  return std::nullopt;
}

}  // namespace

FieldTypeMap field_type_map(const std::vector<FieldDef>& fields) {
  FieldTypeMap types;
  for (const auto& f : fields) types.emplace(f.id, f.type);
  return types;
}

Result<CellMap> decode_record_fields(std::string_view fields_json, const FieldTypeMap& types, bool lenient) {
  CellMap cells;
  auto value = json::parse(fields_json, json::ReadOptions{json::DuplicateMembers::KeepLast});
  if (!value || !value->is_object()) return invalid_value("record fields");
  if (types.empty()) return cells;
  for (const auto& [name, member] : value->as_object()) {
    auto type = types.find(name);
    if (type == types.end()) continue;
    auto cell = lenient ? lenient_cell(member, type->second) : strict_cell(member, type->second);
    if (cell) {
      cells.insert_or_assign(name, std::move(*cell));
    } else {
      cells.erase(name);
    }
  }
  return cells;
}

Result<std::map<std::string, CellMap>> load_records_fields(WorkspaceStore& store, std::string_view table_id,
                                                           const std::vector<std::string>& record_ids,
                                                           const FieldTypeMap& types) {
  std::map<std::string, CellMap> out;
  for (std::size_t start = 0; start < record_ids.size(); start += kRecordReadChunk) {
    std::size_t end = std::min(record_ids.size(), start + kRecordReadChunk);
    auto stmt = store.connection().cached(
        "SELECT record_id, json(fields) FROM local_record_data WHERE table_id = ?1 AND record_id IN "
        "(SELECT value FROM json_each(?2))");
    if (!stmt) return std::unexpected(stmt.error());
    std::vector<std::string> chunk(record_ids.begin() + static_cast<std::ptrdiff_t>(start),
                                   record_ids.begin() + static_cast<std::ptrdiff_t>(end));
    if (auto ok = bind_all(**stmt, table_id, json_string_array(chunk)); !ok) return std::unexpected(ok.error());
    while (true) {
      auto row = (*stmt)->step();
      if (!row) return std::unexpected(row.error());
      if (!*row) break;
      auto cells = decode_record_fields((*stmt)->column_text(1), types, false);
      if (!cells) return std::unexpected(cells.error());
      out.insert_or_assign((*stmt)->column_text(0), std::move(*cells));
    }
  }
  return out;
}

Result<std::optional<RecordRow>> load_record(WorkspaceStore& store, std::string_view record_id) {
  if (is_blank(record_id)) return fail(ModelError::EmptyValue{"record"});
  RecordRow record;
  {
    auto stmt = store.connection().cached("SELECT id, table_id, position FROM local_records WHERE id = ?1");
    if (!stmt || !(*stmt)->bind(1, record_id)) return storage_failed();
    auto row = (*stmt)->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) return std::optional<RecordRow>();
    record.id = (*stmt)->column_text(0);
    record.table_id = (*stmt)->column_text(1);
    record.position = (*stmt)->column_int64(2);
  }
  auto fields = load_table_fields(store, record.table_id);
  if (!fields) return std::unexpected(fields.error());
  auto values = load_records_fields(store, record.table_id, {record.id}, field_type_map(*fields));
  if (!values) return std::unexpected(values.error());
  if (auto it = values->find(record.id); it != values->end()) record.fields = std::move(it->second);
  return std::optional<RecordRow>(std::move(record));
}

Result<void> for_each_table_record(WorkspaceStore& store, std::string_view table_id,
                                   const std::function<Result<void>(const RecordRow&)>& visitor) {
  if (is_blank(table_id)) return fail(ModelError::EmptyValue{"table"});
  auto fields = load_table_fields(store, table_id);
  if (!fields) return std::unexpected(fields.error());
  FieldTypeMap types = field_type_map(*fields);
  auto stmt = store.connection().prepare(
      "SELECT r.id, r.table_id, COALESCE(json(d.fields), '{}'), r.position FROM local_records r "
      "LEFT JOIN local_record_data d ON d.record_id = r.id AND d.table_id = r.table_id "
      "WHERE r.table_id = ?1 ORDER BY r.position, r.id");
  if (!stmt || !stmt->bind(1, table_id)) return storage_failed();
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) return {};
    auto cells = decode_record_fields(stmt->column_text(2), types, true);
    if (!cells) return std::unexpected(cells.error());
    RecordRow record{stmt->column_text(0), stmt->column_text(1), stmt->column_int64(3), std::move(*cells)};
    if (auto ok = visitor(record); !ok) return ok;
  }
}

Result<std::uint64_t> table_record_count(WorkspaceStore& store, std::string_view table_id) {
  if (is_blank(table_id)) return fail(ModelError::EmptyValue{"table"});
  auto count = query_optional_int(store.connection(), "SELECT record_count FROM local_table_stats WHERE table_id = ?1",
                                  table_id);
  if (!count) return std::unexpected(count.error());
  if (!*count) return storage_failed();
  if (**count < 0) return invalid_value("record count");
  return static_cast<std::uint64_t>(**count);
}

}  // namespace korvell::storage
