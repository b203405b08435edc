#include "storage/records/page_values.hpp"

#include <algorithm>
#include <cmath>

#include "filter/field_value_sql.hpp"
#include "json/read.hpp"
#include "json/write.hpp"

namespace korvell::storage {

namespace json = platform::json;
using model::CellValue;
using model::FieldTypeKind;

namespace {

// "+table_id" keeps the table test off the planner's statistics, which would
// otherwise plan the statement again at every bind.
constexpr std::string_view kPageRowsSql =
    " FROM local_record_data WHERE +table_id = ? AND record_id IN (SELECT value FROM json_each(?))";

std::string json_id_array(const std::vector<std::string>& ids) {
  std::string out = "[";
  for (const auto& id : ids) {
    if (out.size() > 1) out += ',';
    out += json::quote(id);
  }
  out += ']';
  return out;
}

FieldTypeMap types_of(const FieldDefsById& fields) {
  FieldTypeMap types;
  for (const auto& [id, def] : fields) types.emplace(id, def.type);
  return types;
}

// How one field is read from its stored member.
enum class Read {
  Text,     // json_type, ->> : a JSON string
  Number,   // json_type, -> : a finite JSON number
  Date,     // json_type, -> : an integer JSON number
  Boolean,  // json_type : true or false
  Json,     // -> : typed by the record reader
};

Read read_of(const model::FieldType& type) {
  switch (type.kind()) {
    case FieldTypeKind::Text:
    case FieldTypeKind::Url:
    case FieldTypeKind::Email:
    case FieldTypeKind::Phone:
    case FieldTypeKind::SingleSelect: return Read::Text;
    case FieldTypeKind::Number: return Read::Number;
    case FieldTypeKind::Date: return Read::Date;
    case FieldTypeKind::Boolean: return Read::Boolean;
    default: return Read::Json;
  }
}

struct Column {
  const std::string* id;
  Read read;
  int first;  // result column of its first value
};

// The cell of a field read as SQL values; none when the member does not hold
// a value of the field's type.
std::optional<CellValue> plain_cell(Statement& stmt, const Column& c) {
  auto type = stmt.column_optional_text(c.first);
  if (!type) return std::nullopt;
  switch (c.read) {
    case Read::Text:
      if (*type != "text") return std::nullopt;
      return CellValue::text(stmt.column_text(c.first + 1));
    case Read::Number: {
      if (*type != "integer" && *type != "real") return std::nullopt;
      auto number = json::Number::parse(stmt.column_text(c.first + 1));
      if (!number) return std::nullopt;
      const double value = number->as_f64();
      if (!std::isfinite(value)) return std::nullopt;
      return CellValue::number(value);
    }
    case Read::Date: {
      if (*type != "integer") return std::nullopt;
      auto number = json::Number::parse(stmt.column_text(c.first + 1));
      if (!number) return std::nullopt;
      auto ms = number->as_i64();
      if (!ms) return std::nullopt;
      return CellValue::date(*ms);
    }
    case Read::Boolean:
      if (*type == "true") return CellValue::boolean(true);
      if (*type == "false") return CellValue::boolean(false);
      return std::nullopt;
    case Read::Json: break;
  }
  return std::nullopt;
}

Result<std::map<std::string, CellMap>> run_page(Statement& stmt, const std::vector<Column>& columns,
                                                const FieldTypeMap& types) {
  std::map<std::string, CellMap> out;
  std::string member;
  while (true) {
    auto row = stmt.step();
    if (!row) return std::unexpected(row.error());
    if (!*row) break;
    CellMap cells;
    for (const auto& c : columns) {
      if (c.read != Read::Json) {
        if (auto cell = plain_cell(stmt, c)) cells.insert_or_assign(*c.id, std::move(*cell));
        continue;
      }
      auto text = stmt.column_optional_text(c.first);
      if (!text) continue;
      member = "{" + json::quote(*c.id) + ":" + *text + "}";
      auto typed = decode_record_fields(member, types, false);
      if (!typed) return std::unexpected(typed.error());
      for (auto& [id, cell] : *typed) cells.insert_or_assign(id, std::move(cell));
    }
    out.insert_or_assign(stmt.column_text(0), std::move(cells));
  }
  return out;
}

// Every field of a table with more than 32: the whole stored documents.
Result<std::map<std::string, CellMap>> load_whole_documents(WorkspaceStore& store, std::string_view table_id,
                                                            const std::vector<std::string>& record_ids,
                                                            const FieldTypeMap& types) {
  std::map<std::string, CellMap> out;
  auto stmt = store.connection().cached(std::string("SELECT record_id, json(fields)") + std::string(kPageRowsSql));
  if (!stmt) return std::unexpected(stmt.error());
  if (auto ok = (*stmt)->bind(1, table_id); !ok) return std::unexpected(ok.error());
  if (auto ok = (*stmt)->bind(2, std::string_view(json_id_array(record_ids))); !ok) return std::unexpected(ok.error());
  while (true) {
    auto row = (*stmt)->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) break;
    auto cells = decode_record_fields((*stmt)->column_text(1), types, false);
    if (!cells) return std::unexpected(cells.error());
    out.insert_or_assign((*stmt)->column_text(0), std::move(*cells));
  }
  return out;
}

// More than 32 chosen ids: those that name a field, sorted, extracted as one
// array; one path is repeated and none reads "$[0]" twice, so that the
// extraction is always an array.
Result<std::map<std::string, CellMap>> load_wide(WorkspaceStore& store, std::string_view table_id,
                                                 const std::vector<std::string>& record_ids,
                                                 const FieldDefsById& fields, const std::vector<std::string>& chosen,
                                                 const FieldTypeMap& types) {
  std::vector<std::string> ids;
  for (const auto& id : chosen) {
    if (fields.contains(id)) ids.push_back(id);
  }
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  std::vector<std::string> paths;
  for (const auto& id : ids) {
    auto path = query::field_json_path(id);
    if (!path) return std::unexpected(path.error());
    paths.push_back(std::move(*path));
  }
  if (paths.size() == 1) paths.push_back(paths.front());
  if (paths.empty()) paths = {"$[0]", "$[0]"};
  std::string sql = "SELECT record_id, json_extract(fields";
  for (std::size_t i = 0; i < paths.size(); ++i) sql += ", ?";
  sql += "), json_type(fields)";
  sql += kPageRowsSql;
  auto stmt = store.connection().cached(sql);
  if (!stmt) return std::unexpected(stmt.error());
  int index = 1;
  for (const auto& p : paths) {
    if (auto ok = (*stmt)->bind(index++, std::string_view(p)); !ok) return std::unexpected(ok.error());
  }
  if (auto ok = (*stmt)->bind(index++, table_id); !ok) return std::unexpected(ok.error());
  if (auto ok = (*stmt)->bind(index, std::string_view(json_id_array(record_ids))); !ok) {
    return std::unexpected(ok.error());
  }
  std::map<std::string, CellMap> out;
  while (true) {
    auto row = (*stmt)->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) break;
    if ((*stmt)->is_null(2) || (*stmt)->is_null(1)) return storage_failed();
    if ((*stmt)->column_text(2) != "object") return invalid_value("record fields");
    auto array = json::parse((*stmt)->column_text(1));
    if (!array || !array->is_array() || array->as_array().size() != paths.size()) {
      return invalid_value("record fields");
    }
    json::Object members;
    for (std::size_t i = 0; i < ids.size(); ++i) members.set(ids[i], array->as_array()[i]);
    auto cells = decode_record_fields(json::write(json::Value(std::move(members))), types, false);
    if (!cells) return std::unexpected(cells.error());
    out.insert_or_assign((*stmt)->column_text(0), std::move(*cells));
  }
  return out;
}

}  // namespace

FieldDefsById field_defs_by_id(const std::vector<FieldDef>& fields) {
  FieldDefsById out;
  for (const auto& f : fields) out.emplace(f.id, f);
  return out;
}

Result<std::map<std::string, CellMap>> load_page_values(WorkspaceStore& store, std::string_view table_id,
                                                        const std::vector<std::string>& record_ids,
                                                        const FieldDefsById& fields,
                                                        const std::optional<std::vector<std::string>>& chosen) {
  if (record_ids.empty() || (chosen && chosen->empty())) return std::map<std::string, CellMap>{};
  const FieldTypeMap types = types_of(fields);
  std::vector<std::string> all_ids;
  if (!chosen) {
    if (fields.size() > kNarrowFieldLimit) return load_whole_documents(store, table_id, record_ids, types);
    for (const auto& [id, def] : fields) all_ids.push_back(id);
  }
  const std::vector<std::string>& ids = chosen ? *chosen : all_ids;
  if (ids.size() > kNarrowFieldLimit) return load_wide(store, table_id, record_ids, fields, ids, types);

  // One column set per distinct id that names a field; every id is still
  // checked, as its path would be.
  std::string sql = "SELECT record_id";
  std::vector<std::string> paths;
  std::vector<Column> columns;
  int next_column = 1;
  for (const auto& id : ids) {
    auto path = query::field_json_path(id);
    if (!path) return std::unexpected(path.error());
    auto field = fields.find(id);
    if (field == fields.end()) continue;
    if (std::any_of(columns.begin(), columns.end(), [&](const Column& c) { return *c.id == id; })) continue;
    const Read read = read_of(field->second.type);
    columns.push_back({&field->first, read, next_column});
    switch (read) {
      case Read::Text:
        sql += ", json_type(fields, ?), fields ->> ?";
        paths.insert(paths.end(), {*path, *path});
        next_column += 2;
        break;
      case Read::Number:
      case Read::Date:
        sql += ", json_type(fields, ?), fields -> ?";
        paths.insert(paths.end(), {*path, *path});
        next_column += 2;
        break;
      case Read::Boolean:
        sql += ", json_type(fields, ?)";
        paths.push_back(*path);
        next_column += 1;
        break;
      case Read::Json:
        sql += ", fields -> ?";
        paths.push_back(*path);
        next_column += 1;
        break;
    }
  }
  sql += kPageRowsSql;
  auto stmt = store.connection().cached(sql);
  if (!stmt) return std::unexpected(stmt.error());
  int index = 1;
  for (const auto& p : paths) {
    if (auto ok = (*stmt)->bind(index++, std::string_view(p)); !ok) return std::unexpected(ok.error());
  }
  if (auto ok = (*stmt)->bind(index++, table_id); !ok) return std::unexpected(ok.error());
  if (auto ok = (*stmt)->bind(index, std::string_view(json_id_array(record_ids))); !ok) {
    return std::unexpected(ok.error());
  }
  return run_page(**stmt, columns, types);
}

}  // namespace korvell::storage
