#include "storage/enrichment/table_methods/find_rows.hpp"

#include <map>
#include <optional>
#include <set>

#include "formula/match_keys/cell_match_key.hpp"
#include "model/json_document.hpp"
#include "storage/database/ids.hpp"
#include "storage/database/sqlite/sql_steps.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/enrichment/table_methods/match_key_index.hpp"
#include "storage/tables/table_in_workspace.hpp"

namespace korvell::storage {
namespace {

struct KeyHits {
  std::uint64_t count = 0;
  std::vector<std::string> record_ids;
};

bool is_matchable(const model::FieldType& type) {
  return type.is<model::FieldType::Text>() || type.is<model::FieldType::Url>() || type.is<model::FieldType::Email>();
}

Result<KeyHits> look_up(Connection& connection, const FindRowsInputs& inputs, const std::string& key) {
  KeyHits hits;
  auto count = query_int(
      connection, "SELECT count(*) FROM local_match_keys WHERE table_id = ?1 AND field_id = ?2 AND match_key = ?3",
      inputs.target_table, inputs.target_field, key);
  if (!count) return std::unexpected(count.error());
  hits.count = static_cast<std::uint64_t>(*count);
  auto stmt = connection.cached(
      "SELECT record_id FROM local_match_keys WHERE table_id = ?1 AND field_id = ?2 AND match_key = ?3 "
      "ORDER BY record_id LIMIT ?4");
  if (!stmt) return std::unexpected(stmt.error());
  if (auto ok =
          bind_all(**stmt, inputs.target_table, inputs.target_field, key, static_cast<std::int64_t>(inputs.limit));
      !ok) {
    return std::unexpected(ok.error());
  }
  while (true) {
    auto row = (*stmt)->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) break;
    hits.record_ids.push_back((*stmt)->column_text(0));
  }
  return hits;
}

}  // namespace

Result<std::vector<FindRowsResult>> run_find_rows(WorkspaceStore& store, std::string_view workspace_id,
                                                  const FindRowsInputs& inputs,
                                                  const std::vector<model::CellValue>& values) {
  if (inputs.limit < 1 || inputs.limit > kMaxFindRowsLimit) return invalid_value("inputs.limit");
  if (is_blank(inputs.target_table)) return fail(ModelError::EmptyValue{"table"});
  if (auto ok = ensure_table_in_workspace(store.connection(), workspace_id, inputs.target_table); !ok) {
    return std::unexpected(ok.error());
  }
  auto fields = load_table_fields(store, inputs.target_table);
  if (!fields) return std::unexpected(fields.error());
  const FieldDef* target = find_table_field(*fields, inputs.target_field);
  if (!target || !is_matchable(target->type)) return invalid_value("inputs.target_field");
  for (const auto& id : inputs.return_fields) {
    if (!find_table_field(*fields, id)) return invalid_value("inputs.return_fields");
  }
  if (auto ok = ensure_match_index(store, inputs.target_table, inputs.target_field, target->type); !ok) {
    return std::unexpected(ok.error());
  }

  std::vector<std::optional<std::string>> keys;
  std::map<std::string, KeyHits> hits;
  for (const auto& value : values) {
    auto key = formula::cell_match_key(target->type, value);
    keys.push_back(key);
    if (!key || hits.contains(*key)) continue;
    auto found = look_up(store.connection(), inputs, *key);
    if (!found) return std::unexpected(found.error());
    hits.emplace(*key, std::move(*found));
  }

  std::set<std::string> matched_ids;
  for (const auto& [key, hit] : hits) matched_ids.insert(hit.record_ids.begin(), hit.record_ids.end());
  auto matched =
      load_records_by_ids(store, inputs.target_table, std::vector<std::string>(matched_ids.begin(), matched_ids.end()),
                          inputs.return_fields);
  if (!matched) return std::unexpected(matched.error());
  std::map<std::string, CellMap> matched_values;
  for (auto& record : *matched) matched_values.emplace(record.id, std::move(record.values));

  std::vector<FindRowsResult> results;
  for (const auto& key : keys) {
    FindRowsResult result;
    if (key) {
      const auto& hit = hits.at(*key);
      result.count = hit.count;
      result.found = hit.count > 0;
      for (const auto& id : hit.record_ids) {
        auto it = matched_values.find(id);
        result.matches.push_back({id, it == matched_values.end() ? CellMap{} : it->second});
      }
    }
    results.push_back(std::move(result));
  }
  return results;
}

std::vector<MethodAnswer> find_rows_answers(const std::vector<LoadedRecord>& rows,
                                            const std::vector<FindRowsResult>& results) {
  using platform::json::Array;
  using platform::json::Object;
  std::vector<MethodAnswer> answers;
  for (std::size_t i = 0; i < rows.size() && i < results.size(); ++i) {
    const auto& result = results[i];
    Array matches;
    for (const auto& match : result.matches) {
      Object fields;  // CellMap iterates in ascending field id order
      for (const auto& [field_id, value] : match.values) {
        if (auto json = model::cell_to_json_value(value)) fields.set(field_id, std::move(*json));
      }
      matches.push_back(Object{{"record_id", match.record_id}, {"fields", std::move(fields)}});
    }
    Object answer{{"found", result.found}, {"count", result.count}, {"matches", std::move(matches)}};
    answers.emplace_back(rows[i].id, std::move(answer));
  }
  return answers;
}

}  // namespace korvell::storage
