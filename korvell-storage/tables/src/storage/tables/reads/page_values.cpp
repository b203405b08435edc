#include "storage/tables/reads/page_values.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/json/read.hpp"
#include "platform/json/write.hpp"
#include "query/filter/field_value_sql.hpp"
#include "storage/database/commit_metadata.hpp"

namespace korvell::storage {

namespace json = platform::json;
using model::CellValue;
using model::FieldTypeKind;
using Read = PageValueColumns::Read;

namespace {

Read read_of(const model::FieldType& type) {
  switch (type.kind()) {
    case FieldTypeKind::Text:
    case FieldTypeKind::Url:
    case FieldTypeKind::Email:
    case FieldTypeKind::Phone:
    case FieldTypeKind::SingleSelect:
      return Read::Text;
    case FieldTypeKind::Number:
      return Read::Number;
    case FieldTypeKind::Date:
      return Read::Date;
    case FieldTypeKind::Boolean:
      return Read::Boolean;
    default:
      return Read::Json;
  }
}

// The cell of a plain member from the JSON text that -> renders for it; none
// when the member does not hold a value of the field's type. A string is
// taken between its quotes when it holds no escape; one with escapes is left
// to the record reader (nullopt with `escaped` set).
std::optional<CellValue> plain_cell(const std::string& text, Read read, bool& escaped) {
  escaped = false;
  if (text.empty()) return std::nullopt;
  const char first = text.front();
  switch (read) {
    case Read::Text:
      if (first != '"' || text.size() < 2) return std::nullopt;
      if (text.find('\\') != std::string::npos) {
        escaped = true;
        return std::nullopt;
      }
      return CellValue::text(text.substr(1, text.size() - 2));
    case Read::Number:
    case Read::Date: {
      if (first != '-' && (first < '0' || first > '9')) return std::nullopt;
      auto number = json::Number::parse(text);
      if (!number) return std::nullopt;
      if (read == Read::Date) {
        auto ms = number->as_i64();
        if (!ms) return std::nullopt;
        return CellValue::date(*ms);
      }
      const double value = number->as_f64();
      if (!std::isfinite(value)) return std::nullopt;
      return CellValue::number(value);
    }
    case Read::Boolean:
      if (text == "true") return CellValue::boolean(true);
      if (text == "false") return CellValue::boolean(false);
      return std::nullopt;
    case Read::Json:
      break;
  }
  return std::nullopt;
}

}  // namespace

FieldDefsById field_defs_by_id(std::span<const FieldDef> fields) {
  FieldDefsById out;
  for (const auto& f : fields) out.emplace(f.id, f);
  return out;
}

Result<PageValueColumns> PageValueColumns::make(const FieldDefsById& fields,
                                                const std::optional<std::vector<std::string>>& chosen,
                                                std::string_view document, int first_param) {
  PageValueColumns out;
  for (const auto& [id, def] : fields) out.types_.emplace(id, def.type);
  int param = first_param;
  auto mark = [&](const std::string& path) {
    out.params_.push_back(path);
    return fmt::format("?{}", param++);
  };

  if (!chosen && fields.size() > kNarrowFieldLimit) {
    out.form_ = Form::Whole;
    out.select_list_ = fmt::format(", json({})", document);
  } else if (chosen && chosen->size() > kNarrowFieldLimit) {
    // Those that name a field, sorted, extracted as one array; one path is
    // repeated and none reads "$[0]" twice, so that the result is always an
    // array.
    out.form_ = Form::Wide;
    for (const auto& id : *chosen) {
      if (fields.contains(id)) out.wide_.push_back(id);
    }
    std::sort(out.wide_.begin(), out.wide_.end());
    out.wide_.erase(std::unique(out.wide_.begin(), out.wide_.end()), out.wide_.end());
    std::vector<std::string> paths;
    for (const auto& id : out.wide_) {
      auto path = query::field_json_path(id);
      if (!path) return std::unexpected(path.error());
      paths.push_back(std::move(*path));
    }
    if (paths.size() == 1) paths.push_back(paths.front());
    if (paths.empty()) paths = {"$[0]", "$[0]"};
    out.wide_paths_ = paths.size();
    out.select_list_ = fmt::format(", json_extract({}", document);
    for (const auto& p : paths) out.select_list_ += ", " + mark(p);
    out.select_list_ += fmt::format("), json_type({})", document);
  } else {
    out.form_ = Form::Narrow;
    std::vector<std::string> all;
    if (!chosen) {
      for (const auto& [id, def] : fields) all.push_back(id);
    }
    int offset = 0;
    for (const auto& id : chosen ? *chosen : all) {
      auto path = query::field_json_path(id);
      if (!path) return std::unexpected(path.error());
      auto field = fields.find(id);
      if (field == fields.end()) continue;
      if (std::any_of(out.columns_.begin(), out.columns_.end(), [&](const Column& c) { return c.id == id; })) {
        continue;  // a repeated id reads the same member again
      }
      out.columns_.push_back({id, read_of(field->second.type), offset++});
      out.select_list_ += fmt::format(", {} -> {}", document, mark(*path));
    }
  }
  out.next_param_ = param;
  return out;
}

Result<CellMap> PageValueColumns::read(const Statement& stmt, int first) const {
  switch (form_) {
    case Form::Whole: {
      if (stmt.is_null(first)) return CellMap{};
      return decode_record_fields(stmt.column_text(first), types_, false);
    }
    case Form::Wide: {
      if (stmt.is_null(first + 1)) return CellMap{};
      if (stmt.column_text(first + 1) != "object" || stmt.is_null(first)) return invalid_value("record fields");
      auto array = json::parse(stmt.column_text(first));
      if (!array || !array->is_array() || array->as_array().size() != wide_paths_) {
        return invalid_value("record fields");
      }
      json::Object members;
      for (std::size_t i = 0; i < wide_.size(); ++i) members.set(wide_[i], array->as_array()[i]);
      return decode_record_fields(json::write(json::Value(std::move(members))), types_, false);
    }
    case Form::Narrow:
      break;
  }
  CellMap cells;
  for (const auto& c : columns_) {
    const int at = first + c.offset;
    if (stmt.is_null(at)) continue;
    const std::string text = stmt.column_text(at);
    bool escaped = false;
    if (c.read != Read::Json) {
      if (auto cell = plain_cell(text, c.read, escaped)) cells.insert_or_assign(c.id, std::move(*cell));
      if (!escaped) continue;
    }
    auto typed = decode_record_fields("{" + json::quote(c.id) + ":" + text + "}", types_, false);
    if (!typed) return std::unexpected(typed.error());
    for (auto& [id, cell] : *typed) cells.insert_or_assign(id, std::move(cell));
  }
  return cells;
}

Result<std::map<std::string, CellMap>> load_page_values(WorkspaceStore& store, std::string_view table_id,
                                                        const std::vector<std::string>& record_ids,
                                                        const FieldDefsById& fields,
                                                        const std::optional<std::vector<std::string>>& chosen) {
  std::map<std::string, CellMap> out;
  if (record_ids.empty() || (chosen && chosen->empty())) return out;
  auto columns = PageValueColumns::make(fields, chosen, "fields", 1);
  if (!columns) return std::unexpected(columns.error());
  // "+table_id" keeps the table test off the planner's statistics, which
  // would otherwise plan the statement again at every bind.
  const int table_param = columns->next_param();
  const std::string sql = fmt::format(
      "SELECT record_id{} FROM local_record_data WHERE +table_id = ?{} AND record_id IN (SELECT value FROM "
      "json_each(?{}))",
      columns->select_list(), table_param, table_param + 1);
  auto stmt = store.connection().cached(sql);
  if (!stmt) return std::unexpected(stmt.error());
  int index = 1;
  for (const auto& p : columns->params()) {
    if (auto ok = (*stmt)->bind(index++, std::string_view(p)); !ok) return std::unexpected(ok.error());
  }
  if (auto ok = (*stmt)->bind(table_param, table_id); !ok) return std::unexpected(ok.error());
  if (auto ok = (*stmt)->bind(table_param + 1, std::string_view(json_string_array(record_ids))); !ok) {
    return std::unexpected(ok.error());
  }
  while (true) {
    auto row = (*stmt)->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) break;
    auto cells = columns->read(**stmt, 1);
    if (!cells) return std::unexpected(cells.error());
    out.insert_or_assign((*stmt)->column_text(0), std::move(*cells));
  }
  return out;
}

}  // namespace korvell::storage
