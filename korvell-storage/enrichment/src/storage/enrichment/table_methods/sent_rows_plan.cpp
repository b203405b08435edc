#include "storage/enrichment/table_methods/sent_rows_plan.hpp"

#include "connector_kit/table_methods/send_plan.hpp"

namespace korvell::storage {

Result<SentRowsPlan> plan_sent_rows(const SendInputs& inputs, const std::vector<FieldDef>& target_fields,
                                    const std::vector<SourceRowItems>& items, const ItemTargets& links,
                                    const ItemTargets& matches, const std::map<std::string, CellMap>& current,
                                    std::uint64_t record_count, std::uint64_t row_cap) {
  connector_kit::SendPlan plan;
  plan.target_table_id = inputs.target_table;
  for (const auto& pair : inputs.mapping) plan.mapping.push_back({pair.from, pair.to_field_id});
  plan.match_field = inputs.match_field;
  plan.fill_empty = inputs.fill_empty;
  std::vector<connector_kit::SendSourceRow> rows;
  rows.reserve(items.size());
  for (const auto& source : items) {
    connector_kit::SendSourceRow row{source.record_id, {}, source.skipped};
    for (const auto& item : source.items) row.items.push_back({item.item_key, item.cells});
    rows.push_back(std::move(row));
  }
  connector_kit::SendContext context{links, matches, {current.begin(), current.end()}, record_count, row_cap};
  auto outcome = connector_kit::plan_row_sends(plan, target_fields, rows, context);
  if (!outcome) return std::unexpected(outcome.error());

  SentRowsPlan out;
  out.summary = {outcome->target_table_id, outcome->created, outcome->updated, outcome->unchanged};
  out.target_fields = std::move(outcome->target_fields);
  for (auto& record : outcome->new_records) {
    out.new_rows.push_back(
        RecordRow{std::move(record.record_id), std::move(record.table_id), 0, std::move(record.cells)});
  }
  for (auto& link : outcome->links) {
    out.links.push_back({std::move(link.source_record_id), std::move(link.item_key), std::move(link.target_record_id)});
  }
  out.answers = std::move(outcome->answers);
  for (auto& [record_id, cells] : outcome->updates) out.updates.emplace(record_id, std::move(cells));
  return out;
}

}  // namespace korvell::storage
