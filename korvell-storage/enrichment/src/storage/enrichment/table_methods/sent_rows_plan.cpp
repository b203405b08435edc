#include "storage/enrichment/table_methods/sent_rows_plan.hpp"

#include "storage/database/ids.hpp"

namespace korvell::storage {
namespace {

bool is_blank_cell(const CellMap& cells, const std::string& field_id) {
  auto it = cells.find(field_id);
  if (it == cells.end() || it->second.is_null()) return true;
  const auto* text = it->second.if_text();
  return text && is_blank(*text);
}

// The cells of `item` that change the row holding `row`; applied to `row`.
CellMap changed_cells(const CellMap& item, CellMap& row, bool fill_empty) {
  CellMap changes;
  for (const auto& [field_id, value] : item) {
    if (fill_empty && !is_blank_cell(row, field_id)) continue;
    auto it = row.find(field_id);
    if (it != row.end() && it->second == value) continue;
    changes.insert_or_assign(field_id, value);
    row.insert_or_assign(field_id, value);
  }
  return changes;
}

}  // namespace

Result<SentRowsPlan> plan_sent_rows(const SendInputs& inputs, const std::vector<FieldDef>& target_fields,
                                    const std::vector<SourceRowItems>& items, const ItemTargets& links,
                                    const ItemTargets& matches, const std::map<std::string, CellMap>& current,
                                    std::uint64_t record_count, std::uint64_t row_cap) {
  using platform::json::Array;
  using platform::json::Object;
  SentRowsPlan plan;
  plan.summary.target_table_id = inputs.target_table;
  plan.target_fields = target_fields;
  std::map<std::string, CellMap> rows = current;  // current values as planned so far
  for (const auto& source : items) {
    std::uint64_t created = 0, updated = 0, unchanged = 0;
    Array record_ids;
    for (const auto& item : source.items) {
      auto key = std::make_pair(source.record_id, item.item_key);
      auto link = links.find(key);
      std::string target;
      if (link != links.end()) {
        target = link->second;
      } else if (auto match = matches.find(key); match != matches.end()) {
        target = match->second;
      }
      if (target.empty()) {
        auto id = new_prefixed_id("record");
        if (!id) return std::unexpected(id.error());
        target = *id;
        plan.new_rows.push_back(RecordRow{target, inputs.target_table, 0, item.cells});
        rows.emplace(target, item.cells);
        ++created;
      } else {
        auto& row = rows[target];
        auto changes = changed_cells(item.cells, row, inputs.fill_empty);
        if (changes.empty()) {
          ++unchanged;
        } else {
          for (auto& [field_id, value] : changes) plan.updates[target].insert_or_assign(field_id, std::move(value));
          ++updated;
        }
      }
      if (link == links.end() || link->second != target) {
        plan.links.push_back({source.record_id, item.item_key, target});
      }
      if (record_ids.size() < kMaxAnswerRecordIds) record_ids.emplace_back(target);
    }
    plan.summary.created += created;
    plan.summary.updated += updated;
    plan.summary.unchanged += unchanged;
    std::string status = created > 0 ? "created" : updated > 0 ? "updated" : "unchanged";
    plan.answers.emplace_back(source.record_id, Object{{"status", status},
                                                       {"target_table_id", inputs.target_table},
                                                       {"sent", created + updated},
                                                       {"created", created},
                                                       {"updated", updated},
                                                       {"unchanged", unchanged},
                                                       {"skipped", source.skipped},
                                                       {"record_ids", std::move(record_ids)}});
  }
  if (!plan.new_rows.empty() && record_count + plan.new_rows.size() > row_cap) return invalid_value("target row cap");
  return plan;
}

}  // namespace korvell::storage
