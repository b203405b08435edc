#include "desktop_runtime/table/table_commands.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "desktop_runtime/telemetry/telemetry_client.hpp"
#include "model/validation/cell_checks.hpp"
#include "storage/tables/reads/count_cache.hpp"
#include "storage/records/record_reading.hpp"
#include "storage/tables/rows/row_commands.hpp"
#include "storage/tables/table_commands.hpp"
#include "storage/records/table_schema.hpp"

namespace korvell::desktop_runtime {

namespace {

std::optional<std::vector<storage::TableSummary>> reread_tables(storage::WorkspaceStore& store) {
  auto tables = storage::list_workspace_tables(store, store.workspace_id());
  if (!tables) return std::nullopt;
  return std::move(*tables);
}

}  // namespace

CommandResult<TableListAnswer<std::string>> add_table_command(const WorkspaceHandle& handle,
                                                              const std::optional<std::string>& name) {
  auto answer = run_local_command(
      handle, kCapabilityEdit, [&](storage::WorkspaceStore& store) -> model::ModelResult<TableListAnswer<std::string>> {
        auto id = storage::create_table_command(store, name);
        if (!id) return std::unexpected(id.error());
        return TableListAnswer<std::string>{reread_tables(store), std::move(*id)};
      });
  if (!answer) return answer;
  handle.notify_change();
  TelemetryEvent event;
  event.name = "table_created";
  track_event(event);
  return answer;
}

model::ModelResult<TableListAnswer<std::optional<std::string>>> delete_table_command(
    storage::WorkspaceStore& store, const std::optional<std::string>& actor, const std::string& table_id) {
  return with_attribution(actor, [&]() -> model::ModelResult<TableListAnswer<std::optional<std::string>>> {
    auto next = storage::delete_table(store, table_id);
    if (!next) return std::unexpected(next.error());
    return TableListAnswer<std::optional<std::string>>{reread_tables(store), std::move(*next)};
  });
}

model::ModelResult<TableListAnswer<bool>> rename_table_command(storage::WorkspaceStore& store,
                                                               const std::optional<std::string>& actor,
                                                               const std::string& table_id, const std::string& name) {
  return with_attribution(actor, [&]() -> model::ModelResult<TableListAnswer<bool>> {
    if (auto ok = storage::rename_table(store, table_id, name); !ok) return std::unexpected(ok.error());
    return TableListAnswer<bool>{reread_tables(store), true};
  });
}

CommandResult<storage::CellEditResult> set_cell_command(const WorkspaceHandle& handle, const std::string& record_id,
                                                        const std::string& field_id, const std::string& text) {
  auto result = run_local_command(handle, kCapabilityEdit, [&](storage::WorkspaceStore& store) {
    return storage::set_cell_value(store, record_id, field_id, model::CellEditValue{model::CellEditValue::Text{text}});
  });
  if (result) handle.notify_change();
  return result;
}

std::vector<std::pair<std::string, model::CellValue>> filter_seed_values(const model::FilterSpec& filter,
                                                                         const std::vector<storage::FieldDef>& fields) {
  std::vector<std::pair<std::string, model::CellValue>> seeds;
  const auto& root = filter.root;
  if (fields.empty() || root.items.empty()) return seeds;
  if (root.combinator == model::FilterCombinator::Or && root.items.size() + root.groups.size() > 1) return seeds;
  for (const auto& condition : root.items) {
    if (condition.json_path) continue;
    auto field = std::find_if(fields.begin(), fields.end(), [&](const auto& f) { return f.id == condition.field_id; });
    if (field == fields.end() || field->type.is_computed()) continue;
    std::optional<std::string> text;
    using Op = model::FilterOperator;
    switch (condition.op) {
      case Op::Is:
      case Op::Eq:
      case Op::IsExactly:
        if (const auto* t = condition.value.get_if<model::FilterValue::Text>()) text = t->value;
        if (const auto* n = condition.value.get_if<model::FilterValue::Number>()) text = fmt::format("{}", n->value);
        if (const auto* d = condition.value.get_if<model::FilterValue::Date>()) text = d->value;
        if (const auto* b = condition.value.get_if<model::FilterValue::Boolean>()) text = b->value ? "true" : "false";
        break;
      case Op::IsTrue:
        text = "true";
        break;
      case Op::IsFalse:
        text = "false";
        break;
      default:
        break;
    }
    if (!text) continue;
    auto parsed = model::parse_cell_text(*text, field->type, field->key);
    if (!parsed || !*parsed || (*parsed)->is_null()) continue;
    seeds.emplace_back(field->id, std::move(**parsed));
  }
  return seeds;
}

model::ModelResult<FilteredRowAdded> add_filtered_row_command(storage::WorkspaceStore& store,
                                                              const std::optional<std::string>& actor,
                                                              const std::string& table_id,
                                                              const model::FilterSpec& filter) {
  return with_attribution(actor, [&]() -> model::ModelResult<FilteredRowAdded> {
    auto table = storage::load_table_with_fields(store, table_id);
    if (!table) return std::unexpected(table.error());
    if (!*table) return std::unexpected(model::ModelError::invalid_value("table"));
    const auto& fields = (*table)->fields;
    auto seeds = filter_seed_values(filter, fields);
    auto count_rows = [&]() -> model::ModelResult<std::uint64_t> {
      if (model::filter_is_empty(filter)) return storage::table_record_count(store, table_id);
      auto counted = storage::cached_filtered_count(store, table_id, filter.root, fields);
      if (!counted) return std::unexpected(counted.error());
      if (*counted < 0) return std::unexpected(model::ModelError::invalid_value("record count"));
      return static_cast<std::uint64_t>(*counted);
    };
    auto before = count_rows();
    if (!before) return std::unexpected(before.error());
    auto id = storage::add_row(store, table_id, seeds);
    if (!id) return std::unexpected(id.error());
    auto after = count_rows();
    if (!after) return std::unexpected(after.error());
    return FilteredRowAdded{std::move(*id), *after > *before};
  });
}

}  // namespace korvell::desktop_runtime
