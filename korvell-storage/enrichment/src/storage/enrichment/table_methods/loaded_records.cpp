#include "storage/enrichment/table_methods/loaded_records.hpp"

#include <algorithm>
#include <map>

#include "storage/database/ids.hpp"
#include "storage/database/workspace_store.hpp"

namespace korvell::storage {
namespace {

Result<std::map<std::string, std::int64_t>> chunk_positions(WorkspaceStore& store, std::string_view table_id,
                                                            const std::vector<std::string>& ids, std::size_t start,
                                                            std::size_t end) {
  std::string sql = "SELECT id, position FROM local_records WHERE table_id = ? AND id IN (";
  for (std::size_t i = start; i < end; ++i) sql += (i == start) ? "?" : ", ?";
  sql += ")";
  auto stmt = store.connection().prepare(sql);
  if (!stmt) return std::unexpected(stmt.error());
  if (auto ok = stmt->bind(1, table_id); !ok) return std::unexpected(ok.error());
  for (std::size_t i = start; i < end; ++i) {
    if (auto ok = stmt->bind(static_cast<int>(i - start + 2), std::string_view(ids[i])); !ok) {
      return std::unexpected(ok.error());
    }
  }
  std::map<std::string, std::int64_t> positions;
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) break;
    positions.emplace(stmt->column_text(0), stmt->column_int64(1));
  }
  return positions;
}

}  // namespace

Result<std::vector<LoadedRecord>> load_records_by_ids(WorkspaceStore& store, std::string_view table_id,
                                                      const std::vector<std::string>& record_ids,
                                                      const std::vector<std::string>& field_ids) {
  if (is_blank(table_id)) return fail(ModelError::EmptyValue{"table"});
  if (record_ids.empty()) return std::vector<LoadedRecord>{};
  for (const auto& id : record_ids) {
    if (is_blank(id)) return fail(ModelError::EmptyValue{"record"});
  }
  auto fields = load_table_fields(store, table_id);
  if (!fields) return std::unexpected(fields.error());
  FieldTypeMap types;
  for (const auto& field : *fields) {
    if (std::find(field_ids.begin(), field_ids.end(), field.id) != field_ids.end()) types.emplace(field.id, field.type);
  }
  std::vector<LoadedRecord> out;
  for (std::size_t start = 0; start < record_ids.size(); start += kRecordReadChunk) {
    std::size_t end = std::min(record_ids.size(), start + kRecordReadChunk);
    auto positions = chunk_positions(store, table_id, record_ids, start, end);
    if (!positions) return std::unexpected(positions.error());
    std::map<std::string, CellMap> values;
    if (!positions->empty() && !types.empty()) {
      std::vector<std::string> found;
      for (const auto& [id, position] : *positions) found.push_back(id);
      auto loaded = load_records_fields(store, table_id, found, types);
      if (!loaded) return std::unexpected(loaded.error());
      values = std::move(*loaded);
    }
    for (std::size_t i = start; i < end; ++i) {
      auto position = positions->find(record_ids[i]);
      if (position == positions->end()) continue;
      LoadedRecord record{record_ids[i], std::string(table_id), position->second, {}};
      if (auto v = values.find(record_ids[i]); v != values.end()) record.values = v->second;
      out.push_back(std::move(record));
    }
  }
  return out;
}

}  // namespace korvell::storage
