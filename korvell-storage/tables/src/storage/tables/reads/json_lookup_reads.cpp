#include "storage/tables/reads/json_lookup_reads.hpp"

#include "model/json_path.hpp"
#include "model/json_pointer_lookup.hpp"
#include "platform/json/read.hpp"
#include "platform/json/write.hpp"
#include "platform/unicode/text_length.hpp"
#include "query/filter/field_value_sql.hpp"
#include "query/filter/filter_compiler.hpp"
#include "storage/database/ids.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/records/record_reading.hpp"
#include "storage/records/table_schema.hpp"
#include "storage/tables/fields/json_column_shape.hpp"
#include "storage/tables/reads/record_query.hpp"
#include "storage/tables/reads/sql_params_binding.hpp"

namespace korvell::storage {

namespace json = platform::json;

namespace {

Result<const FieldDef*> json_valued_field(const std::vector<FieldDef>& fields, std::string_view field_id) {
  const FieldDef* field = find_table_field(fields, field_id);
  if (field == nullptr) return invalid_value("field");
  auto kind = field->type.kind();
  if (kind != model::FieldTypeKind::Json && kind != model::FieldTypeKind::Enrichment)
    return invalid_value("field type");
  return field;
}

void collect_nodes(const json::Value& value, const std::string& path, std::size_t depth, std::size_t limit,
                   std::size_t& used, bool& truncated, std::vector<JsonPathNode>& out) {
  auto visit_child = [&](const std::string& child_path, const json::Value& child, JsonPathNode& parent) {
    if (used >= limit) {
      truncated = true;
      return;
    }
    ++used;
    JsonPathNode node{child_path, std::string(json::kind_name(child.kind())), depth + 1, {}};
    collect_nodes(child, child_path, depth + 1, limit, used, truncated, node.children);
    parent.children.push_back(std::move(node));
  };
  JsonPathNode holder;
  if (const json::Object* object = value.if_object()) {
    for (const auto& [name, child] : *object) visit_child(path + "/" + escape_pointer_segment(name), child, holder);
  } else if (const json::Array* array = value.if_array()) {
    for (std::size_t i = 0; i < array->size(); ++i) visit_child(path + "/" + std::to_string(i), (*array)[i], holder);
  }
  for (auto& node : holder.children) out.push_back(std::move(node));
}

std::size_t count_nodes(const std::vector<JsonPathNode>& nodes) {
  std::size_t n = nodes.size();
  for (const auto& node : nodes) n += count_nodes(node.children);
  return n;
}

std::string clip(std::string_view text, std::size_t chars, bool& clipped) {
  if (platform::unicode::char_count(text) <= chars) return std::string(text);
  clipped = true;
  return std::string(platform::unicode::truncate_chars(text, chars)) + "…";
}

}  // namespace

std::vector<JsonPathNode> json_paths_capped(const json::Value& value, std::size_t limit, bool& truncated) {
  std::vector<JsonPathNode> nodes;
  std::size_t used = 0;
  truncated = false;
  collect_nodes(value, "", 0, limit, used, truncated, nodes);
  return nodes;
}

Result<JsonPathExtract> extract_json_path_values(WorkspaceStore& store, std::string_view table_id,
                                                 std::string_view field_id, std::string_view json_path,
                                                 const model::FilterSpec& filter, std::int64_t limit,
                                                 std::int64_t offset) {
  if (auto ok = model::validate_json_path(json_path); !ok) return std::unexpected(ok.error());
  if (limit < 1 || limit > kMaxExtractLimit) return invalid_value("extract limit");
  if (is_blank(table_id)) return fail(ModelError::EmptyValue{"table"});
  if (is_blank(field_id)) return fail(ModelError::EmptyValue{"field"});
  if (offset < 0) return invalid_value("offset");
  auto fields = load_table_fields(store, table_id);
  if (!fields) return std::unexpected(fields.error());
  auto field = json_valued_field(*fields, field_id);
  if (!field) return std::unexpected(field.error());
  auto context = workspace_date_context(store);
  if (!context) return std::unexpected(context.error());
  auto where = query::compile_view_query_sql(filter.root, *fields, *context);
  if (!where) return std::unexpected(where.error());
  auto value_sql = query::field_value_sql(**field);
  if (!value_sql) return std::unexpected(value_sql.error());
  std::string condition = where->where.sql.empty() ? "1" : where->where.sql;
  std::string sql = "SELECT r.id, " + value_sql->sql + " AS cell_json FROM local_records r " +
                    std::string(query::kRecordDataJoin) + " WHERE r.table_id = ? AND (" + condition +
                    ") ORDER BY r.position ASC, r.id ASC LIMIT ? OFFSET ?";
  auto stmt = store.connection().prepare(sql);
  if (!stmt) return std::unexpected(stmt.error());
  auto next = bind_sql_params(*stmt, 1, value_sql->params);
  if (!next) return std::unexpected(next.error());
  if (auto ok = stmt->bind(*next, table_id); !ok) return std::unexpected(ok.error());
  next = bind_sql_params(*stmt, *next + 1, where->where.params);
  if (!next) return std::unexpected(next.error());
  if (auto ok = stmt->bind(*next, limit + 1); !ok) return std::unexpected(ok.error());
  if (auto ok = stmt->bind(*next + 1, offset); !ok) return std::unexpected(ok.error());

  JsonPathExtract extract;
  std::size_t budget = 0;
  std::int64_t used = 0;
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) break;
    if (used == limit) {
      extract.truncated = true;
      break;
    }
    std::string record_id = stmt->column_text(0);
    std::optional<json::Value> value;
    if (!stmt->is_null(1)) {
      auto parsed = json::parse(stmt->column_text(1));
      if (parsed) {
        if (const json::Value* at = model::lookup_json_pointer(*parsed, json_path)) value = *at;
      }
    }
    if (value) {
      bool clipped = false;
      if (value->is_string()) {
        std::string text = clip(value->as_string(), kExtractValueChars, clipped);
        if (clipped) value = json::Value(std::move(text));
      } else if (value->is_array() || value->is_object()) {
        std::string text = clip(json::write(*value), kExtractValueChars, clipped);
        if (clipped) value = json::Value(std::move(text));
      }
      std::size_t bytes = record_id.size() + json::write(*value).size();
      if (budget + bytes >= kExtractOutputBytes && !extract.values.empty()) {
        extract.truncated = true;
        break;
      }
      budget += bytes;
      if (clipped) ++extract.clipped;
      extract.values.emplace_back(std::move(record_id), std::move(*value));
    } else {
      ++extract.missing;
    }
    ++used;
  }
  if (extract.truncated) extract.next_offset = offset + used;
  return extract;
}

Result<CellJsonInspection> inspect_cell_json(WorkspaceStore& store, std::string_view table_id,
                                             std::string_view field_id, std::string_view record_id,
                                             const std::optional<std::string>& json_path) {
  auto fields = load_table_fields(store, table_id);
  if (!fields) return std::unexpected(fields.error());
  auto field = json_valued_field(*fields, field_id);
  if (!field) return std::unexpected(field.error());
  auto record = load_record(store, record_id);
  if (!record) return std::unexpected(record.error());
  if (!*record || (*record)->table_id != table_id) return invalid_value("record");
  auto cell = (*record)->fields.find(field_id);
  if (cell == (*record)->fields.end() || cell->second.is_null()) return invalid_value("cell");
  std::string text;
  if (cell->second.is_json()) {
    text = cell->second.as_json();
  } else if (cell->second.is_text()) {
    text = cell->second.as_text();
  } else {
    return invalid_value("cell json");
  }
  auto parsed = json::parse(text);
  if (!parsed) return invalid_value("cell json");
  CellJsonInspection inspection;
  const json::Value* value = &*parsed;
  if (json_path) {
    if (auto ok = model::validate_json_path(*json_path); !ok) return std::unexpected(ok.error());
    value = model::lookup_json_pointer(*parsed, *json_path);
    if (value == nullptr) return invalid_value("json path");
    inspection.path = *json_path;
  }
  std::size_t used = 0;
  collect_nodes(*value, inspection.path, 0, kInspectNodeLimit, used, inspection.truncated, inspection.nodes);
  if (value->is_string()) {
    bool clipped = false;
    inspection.preview = clip(value->as_string(), kInspectPreviewChars, clipped);
  } else if (!value->is_array() && !value->is_object()) {
    inspection.preview = json::write(*value);
  }
  inspection.node_count = count_nodes(inspection.nodes);
  if (inspection.truncated) {
    for (const auto& node : inspection.nodes) {
      if (node.depth < 2) inspection.top_level_keys.push_back(node.path);
    }
  }
  return inspection;
}

}  // namespace korvell::storage
