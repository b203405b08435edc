#include "storage/enrichment/table_methods/table_method_run.hpp"

#include "model/enrichment_config.hpp"
#include "platform/json/write.hpp"
#include "storage/database/clock.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/enrichment/table_methods/find_rows.hpp"
#include "storage/enrichment/table_methods/loaded_records.hpp"
#include "storage/enrichment/table_methods/method_catalog.hpp"
#include "storage/enrichment/table_methods/sent_rows.hpp"
#include "storage/history/audit_event.hpp"
#include "storage/history/change.hpp"
#include "storage/history/desktop_commit.hpp"
#include "storage/history/sync/sync_operations.hpp"
#include "storage/records/cell_json.hpp"
#include "storage/tables/commit_scopes.hpp"
#include "storage/tables/search/search_upkeep.hpp"
#include "storage/tables/table_in_workspace.hpp"

namespace korvell::storage {
namespace {

using platform::json::Value;

inline constexpr std::size_t kMaxRecordSample = 32;

struct MethodBody {
  std::vector<MethodAnswer> answers;
  std::optional<SentRowsPlan> plan;
};

Result<MethodBody> run_body(WorkspaceStore& store, std::string_view table_id, std::string_view field_id,
                            const std::vector<FieldDef>& fields, const model::EnrichmentConfig& config,
                            const std::vector<std::string>& record_ids) {
  MethodBody body;
  if (config.method_id == kFindRowsMethodId) {
    auto inputs = parse_find_rows_inputs(config);
    if (!inputs) return std::unexpected(inputs.error());
    if (!find_table_field(fields, inputs->value)) return invalid_value("inputs.value");
    auto rows = load_records_by_ids(store, table_id, record_ids, {inputs->value});
    if (!rows) return std::unexpected(rows.error());
    std::vector<model::CellValue> values;
    for (const auto& row : *rows) {
      auto it = row.values.find(inputs->value);
      values.push_back(it == row.values.end() ? model::CellValue() : it->second);
    }
    auto results = run_find_rows(store, store.workspace_id(), *inputs, values);
    if (!results) return std::unexpected(results.error());
    body.answers = find_rows_answers(*rows, *results);
    return body;
  }
  auto inputs = parse_send_inputs(config);
  if (!inputs) return std::unexpected(inputs.error());
  auto plan = prepare_sent_rows(store, store.workspace_id(), table_id, field_id, fields, record_ids, *inputs);
  if (!plan) return std::unexpected(plan.error());
  body.answers = plan->answers;
  body.plan = std::move(*plan);
  return body;
}

std::map<std::string, model::CellValue> plain_cells(const CellMap& cells) {
  return std::map<std::string, model::CellValue>(cells.begin(), cells.end());
}

Value optional_count(const std::optional<SentRowsPlan>& plan, std::uint64_t SentRowsSummary::*member) {
  return plan ? Value(plan->summary.*member) : Value(nullptr);
}

}  // namespace

Result<TableMethodRun> run_table_method(WorkspaceStore& store, std::string_view table_id, std::string_view field_id,
                                        const std::vector<std::string>& record_ids) {
  if (auto ok = ensure_table_in_workspace(store.connection(), store.workspace_id(), table_id); !ok) {
    return std::unexpected(ok.error());
  }
  auto fields = load_table_fields(store, table_id);
  if (!fields) return std::unexpected(fields.error());
  const FieldDef* column = find_table_field(*fields, field_id);
  const auto* enrichment = column ? column->type.get_if<model::FieldType::Enrichment>() : nullptr;
  if (!enrichment) return invalid_value("field");
  const model::EnrichmentConfig config = *enrichment->config;
  if (!catalog_method_listed(config.provider_id, config.method_id) ||
      !is_table_method(config.provider_id, config.method_id)) {
    return invalid_value("field");
  }
  auto method = find_catalog_method(config.provider_id, config.method_id);
  if (!method) return invalid_value("integration method");
  if (record_ids.size() > kMaxTableMethodRecords) return invalid_value("record count");

  auto body = run_body(store, table_id, field_id, *fields, config, record_ids);
  if (!body) return std::unexpected(body.error());
  TableMethodRun run;
  run.rows = record_ids.size();
  if (body->plan) run.targets.push_back(body->plan->summary);
  if (body->answers.empty()) return run;

  auto cells = table_method_answer_cells(body->answers, *method);
  if (!cells) return std::unexpected(cells.error());

  const std::optional<SentRowsPlan>& plan = body->plan;
  CommitScope scope = commit_scope_for_table(table_id);
  if (plan && plan->summary.target_table_id != table_id) scope.table_ids.push_back(plan->summary.target_table_id);
  scope.field_ids = {std::string(field_id)};
  for (std::size_t i = 0; i < cells->size() && i < kMaxRecordSample; ++i) {
    scope.record_sample_ids.push_back((*cells)[i].record_id);
  }
  scope.provider_id = config.provider_id;
  CommitSummaryRecord summary;
  summary.rows_added = plan ? plan->summary.created : 0;
  summary.rows_updated = (plan ? plan->summary.updated : 0) + record_ids.size();
  summary.cells_updated = record_ids.size();
  auto commit = prepare_change(
      store, ChangeSpec{method->label, CommitKind::ProviderResultsApplied, std::move(scope), std::move(summary)});
  if (!commit) return std::unexpected(commit.error());
  auto now = now_utc_ms();
  if (!now) return std::unexpected(now.error());

  AuditEvent audit;
  audit.actor_id = commit->actor_id;
  audit.workspace_id = store.workspace_id();
  audit.capability = plan ? AuditCapability::Write : AuditCapability::Read;
  audit.action = AuditAction::ProviderResultApplied;
  audit.object_ids = {std::string(table_id), std::string(field_id)};
  if (plan) audit.object_ids.push_back(plan->summary.target_table_id);
  audit.request_id = commit->id;
  audit.commit_id = commit->id;
  audit.created_at_utc_ms = *now;
  audit.redacted_metadata = platform::json::write(platform::json::Object{
      {"provider_id", config.provider_id},
      {"method_id", config.method_id},
      {"rows", static_cast<std::uint64_t>(record_ids.size())},
      {"target_table_id", plan ? Value(plan->summary.target_table_id) : Value(nullptr)},
      {"created", optional_count(plan, &SentRowsSummary::created)},
      {"updated", optional_count(plan, &SentRowsSummary::updated)},
      {"unchanged", optional_count(plan, &SentRowsSummary::unchanged)},
  });

  std::int64_t first_new_position = 0;
  auto written = write_change(store, store.workspace_id(), *commit, [&](Change& change) -> Result<void> {
    if (plan) {
      auto first = write_sent_rows(store, store.workspace_id(), table_id, field_id, *plan, *now);
      if (!first) return std::unexpected(first.error());
      first_new_position = *first;
    }
    const search::TableFieldSet field_set = search::table_field_set(table_id, *fields);
    for (const auto& cell : *cells) {
      auto text = cell_value_text(cell.value);
      if (!text) return std::unexpected(text.error());
      if (!*text) continue;
      if (auto ok = search::write_cell_values(store, field_set, table_id, cell.record_id, field_id, **text, *now);
          !ok) {
        return std::unexpected(ok.error());
      }
    }
    change.queue_sync([&] {
      TableMethodRunContext context{plan ? &*plan : nullptr, first_new_position, std::string(table_id),
                                    std::string(field_id), &*cells};
      return queue_table_method_sync_ops(store, *commit, context);
    });
    change.record_audit(audit);
    return {};
  });
  if (!written) return std::unexpected(written.error());
  run.commit_id = commit->id;
  return run;
}

// New target rows are seeded with their positions, then changed target rows
// follow in ascending id order, then the column's result cells.
Result<void> queue_table_method_sync_ops(WorkspaceStore& store, const CommitRecord& commit,
                                         const TableMethodRunContext& context) {
  return queue_sync_batch(store, commit, [&](const std::string& workspace_id) -> Result<std::vector<SyncOperation>> {
    std::vector<SyncOperation> operations;
    auto append = [&](std::vector<SyncOperation> ops) {
      for (auto& op : ops) operations.push_back(std::move(op));
    };
    if (context.plan) {
      const auto& target = context.plan->summary.target_table_id;
      append(split_sync_operations(workspace_id, commit, target, context.plan->new_rows, context.first_new_position));
      for (const auto& [record_id, cells] : context.plan->updates) {
        auto ops = cell_sync_operations(workspace_id, commit, target, record_id, plain_cells(cells));
        if (!ops) return std::unexpected(ops.error());
        append(std::move(*ops));
      }
    }
    if (context.result_cells) {
      auto ops =
          result_patch_operations(workspace_id, commit, context.table_id, context.field_id, *context.result_cells);
      if (!ops) return std::unexpected(ops.error());
      append(std::move(*ops));
    }
    return operations;
  });
}

}  // namespace korvell::storage
