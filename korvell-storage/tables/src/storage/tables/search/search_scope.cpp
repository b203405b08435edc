#include "storage/tables/search/search_scope.hpp"

#include "platform/json/value.hpp"
#include "platform/json/write.hpp"

namespace korvell::storage::search {

namespace json = platform::json;

namespace {

std::string field_object_text(const std::vector<std::string>& field_ids) {
  json::Object fields;
  for (const auto& id : field_ids) fields.set(id, json::Value());
  return json::write(json::Value(std::move(fields)));
}

}  // namespace

std::string cell_id_sql(std::string_view data_rowid, std::string_view slot) {
  return std::string(data_rowid) + " * " + std::to_string(kSlotsPerRecord) + " + " + std::string(slot);
}

std::string cell_data_rowid_sql(std::string_view cell_id) {
  return std::string(cell_id) + " / " + std::to_string(kSlotsPerRecord);
}

std::string cell_slot_sql(std::string_view cell_id) {
  return std::string(cell_id) + " % " + std::to_string(kSlotsPerRecord);
}

SearchScope one_cell_scope(std::string_view record_id, std::string_view field_id) {
  return cells_scope({{std::string(record_id), {std::string(field_id)}}});
}

SearchScope cells_scope(const std::vector<std::pair<std::string, std::vector<std::string>>>& cells) {
  json::Array pairs;
  pairs.reserve(cells.size());
  for (const auto& [record_id, field_ids] : cells) {
    pairs.emplace_back(json::Array{json::Value(record_id), json::Value(field_object_text(field_ids))});
  }
  return SearchScope{SearchScope::Cells{json::write(json::Value(std::move(pairs)))}};
}

SearchScope records_scope(const std::vector<std::string>& record_ids) {
  json::Array ids;
  ids.reserve(record_ids.size());
  for (const auto& id : record_ids) ids.emplace_back(id);
  return SearchScope{SearchScope::Records{json::write(json::Value(std::move(ids)))}};
}

SearchScope column_scope(std::string_view table_id, std::string_view field_id) {
  return SearchScope{SearchScope::Column{std::string(table_id), std::string(field_id)}};
}

}  // namespace korvell::storage::search
