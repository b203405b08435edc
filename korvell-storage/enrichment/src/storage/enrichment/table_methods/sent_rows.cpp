#include "storage/enrichment/table_methods/sent_rows.hpp"

#include <set>

#include "model/json_pointer_lookup.hpp"
#include "platform/crypto/sha256.hpp"
#include "platform/encoding/hex.hpp"
#include "platform/json/read.hpp"
#include "platform/unicode/text_length.hpp"
#include "storage/database/ids.hpp"
#include "storage/database/sqlite/sql_steps.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/enrichment/table_methods/loaded_records.hpp"
#include "storage/records/cell_json.hpp"
#include "storage/tables/rows/record_rows.hpp"
#include "storage/tables/table_in_workspace.hpp"

namespace korvell::storage {
namespace {

using model::CellValue;
using platform::json::Value;

bool is_blank_value(const CellValue& value) {
  if (value.is_null()) return true;
  const auto* text = value.if_text();
  return text && is_blank(*text);
}

// Puts the mapped value under its target field (a later pair replaces).
Result<void> map_value(CellMap& cells, const CellValue& value, const std::string& to_field_id,
                       const std::map<std::string, model::FieldType>& target_types) {
  if (is_blank_value(value)) return {};
  auto coerced = coerce_mapped_value(value, target_types.at(to_field_id));
  if (!coerced) return std::unexpected(coerced.error());
  cells.insert_or_assign(to_field_id, std::move(*coerced));
  return {};
}

Result<SourceRowItems> list_items(const LoadedRecord& record, const SendInputs& inputs,
                                  const std::map<std::string, model::FieldType>& target_types) {
  SourceRowItems out{record.id, {}, 0};
  auto value = record.values.find(inputs.list->field_id);
  if (value == record.values.end() || !value->second.is_json()) return out;
  auto document = platform::json::parse(value->second.as_json());
  if (!document) return out;
  const Value* list =
      inputs.list->json_path.empty() ? &*document : model::lookup_json_pointer(*document, inputs.list->json_path);
  if (!list || !list->is_array()) return out;
  const auto& elements = list->as_array();
  if (elements.size() > kMaxListItems) out.skipped = elements.size() - kMaxListItems;
  std::set<std::string> seen;
  for (std::size_t i = 0; i < elements.size() && i < kMaxListItems; ++i) {
    std::string key = list_item_key(elements[i], inputs.item_key, i);
    if (!seen.insert(key).second) {
      ++out.skipped;
      continue;
    }
    ListItem item{std::move(key), {}};
    for (const auto& pair : inputs.mapping) {
      const Value* at = model::lookup_json_pointer(elements[i], pair.from);
      if (!at) continue;
      auto cell = model::json_to_cell_value(*at);
      if (!cell) continue;
      if (auto ok = map_value(item.cells, *cell, pair.to_field_id, target_types); !ok) {
        return std::unexpected(ok.error());
      }
    }
    out.items.push_back(std::move(item));
  }
  return out;
}

Result<ItemTargets> existing_links(WorkspaceStore& store, std::string_view field_id, std::string_view target_table,
                                   const std::vector<SourceRowItems>& sources) {
  ItemTargets links;
  auto stmt = store.connection().prepare(
      "SELECT l.item_key, l.target_record_id FROM table_row_links l JOIN local_records r "
      "ON r.id = l.target_record_id AND r.table_id = l.target_table_id "
      "WHERE l.source_field_id = ?1 AND l.source_record_id = ?2 AND l.target_table_id = ?3");
  if (!stmt) return std::unexpected(stmt.error());
  for (const auto& source : sources) {
    stmt->reset();
    if (auto ok = bind_all(*stmt, field_id, source.record_id, target_table); !ok) return std::unexpected(ok.error());
    while (true) {
      auto row = stmt->step();
      if (!row) return std::unexpected(row.error());
      if (!*row) break;
      links.emplace(std::make_pair(source.record_id, stmt->column_text(0)), stmt->column_text(1));
    }
  }
  return links;
}

Result<ItemTargets> matched_rows(WorkspaceStore& store, std::string_view workspace_id, const SendInputs& inputs,
                                 const std::vector<SourceRowItems>& sources, const ItemTargets& links) {
  ItemTargets matches;
  if (!inputs.match_field) return matches;
  std::vector<std::pair<std::string, std::string>> keys;
  std::vector<CellValue> values;
  for (const auto& source : sources) {
    for (const auto& item : source.items) {
      auto key = std::make_pair(source.record_id, item.item_key);
      if (links.contains(key)) continue;
      auto value = item.cells.find(*inputs.match_field);
      if (value == item.cells.end()) continue;
      keys.push_back(std::move(key));
      values.push_back(value->second);
    }
  }
  if (values.empty()) return matches;
  FindRowsInputs lookup{"", inputs.target_table, *inputs.match_field, {}, 1};
  auto results = run_find_rows(store, workspace_id, lookup, values);
  if (!results) return std::unexpected(results.error());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (!(*results)[i].matches.empty()) matches.emplace(keys[i], (*results)[i].matches.front().record_id);
  }
  return matches;
}

}  // namespace

std::string list_item_key(const Value& element, const std::vector<std::string>& item_key, std::size_t index) {
  std::string key;
  for (const auto& pointer : item_key) {
    const Value* at = model::lookup_json_pointer(element, pointer);
    if (!at) continue;
    if (at->is_string() && !is_blank(at->as_string())) {
      key = trim_text(at->as_string());
      break;
    }
    if (at->is_number()) {
      key = at->as_number().text();
      break;
    }
  }
  if (key.empty()) key = "#" + std::to_string(index);
  if (platform::unicode::char_count(key) > kMaxItemKeyChars) {
    auto digest = platform::crypto::sha256(platform::as_bytes(key));
    key = " sha256:" + platform::encoding::hex_encode(platform::ByteView(digest.data(), digest.size()));
  }
  return key;
}

Result<SentRowsPlan> prepare_sent_rows(WorkspaceStore& store, std::string_view workspace_id, std::string_view table_id,
                                       std::string_view field_id, const std::vector<FieldDef>& fields,
                                       const std::vector<std::string>& record_ids, const SendInputs& inputs) {
  if (auto ok = ensure_table_in_workspace(store.connection(), workspace_id, inputs.target_table); !ok) {
    return std::unexpected(ok.error());
  }
  auto target_fields = load_table_fields(store, inputs.target_table);
  if (!target_fields) return std::unexpected(target_fields.error());

  std::vector<std::string> source_fields;
  if (inputs.list) {
    source_fields.push_back(inputs.list->field_id);
  } else {
    for (const auto& pair : inputs.mapping) source_fields.push_back(pair.from);
  }
  auto records = load_records_by_ids(store, table_id, record_ids, source_fields);
  if (!records) return std::unexpected(records.error());

  if (!inputs.mapping.empty() && target_fields->empty()) return invalid_value("inputs.mapping");
  std::map<std::string, model::FieldType> target_types;
  for (const auto& pair : inputs.mapping) {
    const FieldDef* target = find_table_field(*target_fields, pair.to_field_id);
    if (!target || target->type.is_computed()) return invalid_value("inputs.mapping");
    target_types.emplace(pair.to_field_id, target->type);
  }
  if (inputs.match_field && !target_types.contains(*inputs.match_field)) return invalid_value("inputs.match_field");
  for (const auto& id : source_fields) {
    if (!find_table_field(fields, id)) return invalid_value(inputs.list ? "inputs.list" : "inputs.mapping");
  }

  std::vector<SourceRowItems> sources;
  for (const auto& record : *records) {
    if (inputs.list) {
      auto items = list_items(record, inputs, target_types);
      if (!items) return std::unexpected(items.error());
      sources.push_back(std::move(*items));
      continue;
    }
    ListItem item{"", {}};
    for (const auto& pair : inputs.mapping) {
      auto value = record.values.find(pair.from);
      if (value == record.values.end()) continue;
      if (auto ok = map_value(item.cells, value->second, pair.to_field_id, target_types); !ok) {
        return std::unexpected(ok.error());
      }
    }
    sources.push_back({record.id, {std::move(item)}, 0});
  }

  auto links = existing_links(store, field_id, inputs.target_table, sources);
  if (!links) return std::unexpected(links.error());
  auto matches = matched_rows(store, workspace_id, inputs, sources, *links);
  if (!matches) return std::unexpected(matches.error());

  std::set<std::string> target_ids;
  for (const auto& [key, id] : *links) target_ids.insert(id);
  for (const auto& [key, id] : *matches) target_ids.insert(id);
  std::vector<std::string> mapped_fields;
  for (const auto& [id, type] : target_types) mapped_fields.push_back(id);
  auto current_rows = load_records_by_ids(
      store, inputs.target_table, std::vector<std::string>(target_ids.begin(), target_ids.end()), mapped_fields);
  if (!current_rows) return std::unexpected(current_rows.error());
  std::map<std::string, CellMap> current;
  for (auto& row : *current_rows) current.emplace(row.id, std::move(row.values));

  auto count = table_record_count(store, inputs.target_table);
  if (!count) return std::unexpected(count.error());
  return plan_sent_rows(inputs, *target_fields, sources, *links, *matches, current, *count, kTargetRowCap);
}

Result<std::int64_t> write_sent_rows(WorkspaceStore& store, std::string_view workspace_id, std::string_view table_id,
                                     std::string_view field_id, const SentRowsPlan& plan, std::int64_t now) {
  const std::string& target = plan.summary.target_table_id;
  FieldIdSet field_set = table_field_id_set(target, plan.target_fields);
  auto next =
      query_optional_int(store.connection(), "SELECT next_position FROM local_table_stats WHERE table_id = ?1", target);
  if (!next) return std::unexpected(next.error());
  if (!*next) return storage_failed();
  std::int64_t first = **next;
  std::vector<RecordCellPatch> patches;
  auto add_patch = [&](const std::string& record_id, const CellMap& cells) -> Result<void> {
    RecordCellPatch patch{record_id, {}};
    for (const auto& [id, value] : cells) {
      auto change = cell_change_for(id, value);
      if (!change) return std::unexpected(change.error());
      patch.cells.push_back(std::move(*change));
    }
    if (!patch.cells.empty()) patches.push_back(std::move(patch));
    return {};
  };
  for (std::size_t i = 0; i < plan.new_rows.size(); ++i) {
    const auto& row = plan.new_rows[i];
    if (auto ok = ensure_record_row(store, row.id, target, first + static_cast<std::int64_t>(i), now, false); !ok) {
      return std::unexpected(ok.error());
    }
    if (auto ok = add_patch(row.id, row.fields); !ok) return std::unexpected(ok.error());
  }
  for (const auto& [record_id, cells] : plan.updates) {
    if (auto ok = record_ref(target, record_id); !ok) return std::unexpected(ok.error());
    if (auto ok = add_patch(record_id, cells); !ok) return std::unexpected(ok.error());
  }
  if (!patches.empty()) {
    if (auto ok = apply_cell_patches(store, field_set, target, patches, now); !ok) return std::unexpected(ok.error());
  }
  auto stmt = store.connection().prepare(
      "INSERT INTO table_row_links (workspace_id, source_table_id, source_field_id, source_record_id, item_key, "
      "target_table_id, target_record_id, created_at_utc_ms) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) "
      "ON CONFLICT (source_field_id, source_record_id, item_key) DO UPDATE SET "
      "target_table_id = excluded.target_table_id, target_record_id = excluded.target_record_id");
  if (!stmt) return std::unexpected(stmt.error());
  for (const auto& link : plan.links) {
    stmt->reset();
    if (auto ok = bind_all(*stmt, workspace_id, table_id, field_id, link.source_record_id, link.item_key, target,
                           link.target_record_id, now);
        !ok) {
      return std::unexpected(ok.error());
    }
    if (auto ok = stmt->run(); !ok) return std::unexpected(ok.error());
  }
  return first;
}

}  // namespace korvell::storage
