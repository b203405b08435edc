#include "connector_kit/table_methods/send_plan.hpp"

#include "formula/match_keys/cell_match_key.hpp"
#include "model/identifier.hpp"
#include "model/json_document.hpp"
#include "model/new_id.hpp"
#include "model/number_text.hpp"
#include "model/validation/cell_checks.hpp"
#include "platform/unicode/trim.hpp"

namespace korvell::connector_kit {

namespace {

using model::CellValue;

bool same_cell(const CellValue& a, const CellValue& b) {
  if (a.kind() != b.kind()) return false;
  if (a.is_number()) return a.as_number() == b.as_number();  // NaN never equals
  return a == b;
}

bool is_filled(const CellValue& cell) {
  if (cell.is_null()) return false;
  const std::string* text = cell.if_text();
  return text == nullptr || !platform::unicode::trim(*text).empty();
}

struct RowCounts {
  std::uint64_t created = 0;
  std::uint64_t updated = 0;
  std::uint64_t unchanged = 0;
};

platform::json::Value answer(const SendPlan& plan, const RowCounts& counts, std::uint64_t skipped,
                             platform::json::Array record_ids) {
  const char* status = counts.created > 0 ? "created" : counts.updated > 0 ? "updated" : "unchanged";
  return platform::json::Object{{"status", status},
                                {"target_table_id", plan.target_table_id},
                                {"sent", counts.created + counts.updated},
                                {"created", counts.created},
                                {"updated", counts.updated},
                                {"unchanged", counts.unchanged},
                                {"skipped", skipped},
                                {"record_ids", std::move(record_ids)}};
}

}  // namespace

std::vector<std::pair<std::string, CellValue>> changed_cells(const SendCells& item, const SendCells& current,
                                                             bool fill_empty) {
  std::vector<std::pair<std::string, CellValue>> out;
  for (const auto& [field_id, value] : item) {
    auto it = current.find(field_id);
    if (it != current.end()) {
      if (same_cell(it->second, value)) continue;
      if (fill_empty && is_filled(it->second)) continue;
    }
    out.emplace_back(field_id, value);
  }
  return out;
}

model::ModelResult<SendOutcome> plan_row_sends(const SendPlan& plan, std::span<const model::FieldDef> target_fields,
                                               std::span<const SendSourceRow> rows, const SendContext& context) {
  const model::FieldDef* match_field = plan.match_field ? model::find_field(target_fields, *plan.match_field) : nullptr;
  SendOutcome outcome;
  outcome.target_table_id = plan.target_table_id;
  outcome.target_fields.assign(target_fields.begin(), target_fields.end());
  std::map<std::string, std::size_t> batch_index;  // match key -> new record

  for (const SendSourceRow& row : rows) {
    RowCounts counts;
    platform::json::Array record_ids;
    for (const SendItem& item : row.items) {
      const auto key = std::make_pair(row.record_id, item.item_key);
      std::optional<std::string> found;
      if (auto link = context.row_links.find(key); link != context.row_links.end()) {
        found = link->second;
      } else if (auto match = context.match_field_matches.find(key); match != context.match_field_matches.end()) {
        found = match->second;
      }
      std::string target;
      if (auto existing = found ? context.existing_records.find(*found) : context.existing_records.end();
          found && existing != context.existing_records.end()) {
        target = *found;
        auto changes = changed_cells(item.cells, existing->second, plan.fill_empty);
        if (changes.empty()) {
          ++counts.unchanged;
        } else {
          auto& update = outcome.updates[target];
          for (auto& [field_id, value] : changes) update.insert_or_assign(field_id, std::move(value));
          ++counts.updated;
        }
      } else {
        std::optional<std::string> match_key;
        if (match_field != nullptr && !item.cells.empty()) {
          if (auto cell = item.cells.find(match_field->id); cell != item.cells.end()) {
            match_key = formula::cell_match_key(match_field->type, cell->second);
          }
        }
        if (auto batch = match_key ? batch_index.find(*match_key) : batch_index.end();
            match_key && batch != batch_index.end()) {
          SendNewRecord& record = outcome.new_records[batch->second];
          target = record.record_id;
          auto changes = changed_cells(item.cells, record.cells, plan.fill_empty);
          if (changes.empty()) {
            ++counts.unchanged;
          } else {
            for (auto& [field_id, value] : changes) record.cells.insert_or_assign(field_id, std::move(value));
            ++counts.updated;
          }
        } else {
          if (!model::is_valid_identifier(plan.target_table_id)) {
            return std::unexpected(model::ModelError::invalid_value("table"));
          }
          auto id = model::new_prefixed_id("record");
          if (!id) return std::unexpected(id.error());
          if (!model::is_valid_identifier(*id)) return std::unexpected(model::ModelError::invalid_value("record"));
          target = *id;
          outcome.new_records.push_back({target, plan.target_table_id, item.cells});
          ++counts.created;
          if (match_key) batch_index.emplace(*match_key, outcome.new_records.size() - 1);
        }
      }
      auto link = context.row_links.find(key);
      if (link == context.row_links.end() || link->second != target) {
        outcome.links.push_back({row.record_id, item.item_key, target});
      }
      if (record_ids.size() < kMaxAnswerRecordIds) record_ids.emplace_back(target);
    }
    outcome.answers.emplace_back(row.record_id, answer(plan, counts, row.skipped, std::move(record_ids)));
    outcome.created += counts.created;
    outcome.updated += counts.updated;
    outcome.unchanged += counts.unchanged;
  }

  if (outcome.created > 0) {
    const std::uint64_t total = context.target_row_count + outcome.created < context.target_row_count
                                    ? UINT64_MAX
                                    : context.target_row_count + outcome.created;
    if (total > context.row_cap) return std::unexpected(model::ModelError::invalid_value("target row cap"));
  }
  return outcome;
}

model::ModelResult<CellValue> coerce_sent_cell(const CellValue& value, const model::FieldType& type) {
  if (value.is_json() && type.is<model::FieldType::Json>() && model::parse_json_document(value.as_json())) {
    return value;
  }
  if (model::check_cell_json_type(value, type)) return value;
  if (type.is<model::FieldType::Text>()) {
    std::optional<CellValue> text;
    if (const double* n = value.if_number()) text = CellValue::text(model::number_to_shortest_text(*n));
    if (const bool* b = value.if_boolean()) text = CellValue::text(*b ? "true" : "false");
    if (text) {
      if (auto ok = model::check_cell_json_type(*text, type); !ok) return std::unexpected(ok.error());
      return *text;
    }
  }
  return std::unexpected(model::ModelError::invalid_value("inputs.mapping value"));
}

}  // namespace korvell::connector_kit
