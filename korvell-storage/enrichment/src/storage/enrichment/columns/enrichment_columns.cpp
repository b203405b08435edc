#include "storage/enrichment/columns/enrichment_columns.hpp"

#include "model/labels.hpp"
#include "storage/database/ids.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/enrichment/columns/config_checks.hpp"
#include "storage/history/desktop_commit.hpp"
#include "storage/tables/commit_scopes.hpp"
#include "storage/tables/fields/column_commands.hpp"
#include "storage/tables/fields/field_creation.hpp"
#include "storage/tables/fields/lookup_fields.hpp"
#include "storage/tables/fields/table_profile.hpp"

namespace korvell::storage {

std::vector<std::string> field_keys(const std::vector<FieldDef>& fields) {
  std::vector<std::string> keys;
  for (const auto& field : fields) keys.push_back(field.key);
  return keys;
}

Result<void> check_column_request(std::string_view table_id, std::string_view label,
                                  const std::optional<ColumnPlacement>& placement) {
  if (auto ok = require_identifier(table_id, "table"); !ok) return ok;
  if (auto ok = check_field_label(label); !ok) return ok;
  if (placement) return require_identifier(placement->anchor_field_id, "field");
  return {};
}

Result<std::int64_t> placement_position(WorkspaceStore& store, const TableSchema& table,
                                        const std::optional<ColumnPlacement>& placement) {
  if (!placement) return static_cast<std::int64_t>(table.fields.size());
  return insert_position(store, table, placement->anchor_field_id,
                         placement->after ? ColumnSide::Right : ColumnSide::Left);
}

Result<std::pair<std::string, std::string>> new_field_identity(std::string_view label, std::vector<std::string>& keys) {
  auto id = new_prefixed_id("field");
  if (!id) return std::unexpected(id.error());
  auto key = model::unique_field_key(label, keys, keys.size() + 1);
  if (!key) return std::unexpected(key.error());
  keys.push_back(*key);
  return std::make_pair(std::move(*id), std::move(*key));
}

Result<EnrichmentColumnAdded> add_enrichment_column(WorkspaceStore& store, std::string_view table_id,
                                                    std::string_view label, model::EnrichmentConfig config,
                                                    const std::optional<ColumnPlacement>& placement, bool auto_map) {
  if (auto ok = check_column_request(table_id, label, placement); !ok) return std::unexpected(ok.error());
  auto table = load_table_with_fields(store, table_id);
  if (!table) return std::unexpected(table.error());
  if (!*table) return invalid_value("table");
  std::vector<MappedInput> mapped;
  if (auto_map) {
    auto profile = profile_table(store, table_id);
    if (!profile) return std::unexpected(profile.error());
    auto settled = auto_map_inputs(std::move(config), profile->fields);
    if (!settled) return std::unexpected(settled.error());
    config = std::move(settled->first);
    mapped = std::move(settled->second);
  }
  auto checked = check_custom_http_config(std::move(config), (*table)->fields);
  if (!checked) return std::unexpected(checked.error());
  checked = check_enrichment_column_config(store, **table, std::move(*checked));
  if (!checked) return std::unexpected(checked.error());
  auto keys = field_keys((*table)->fields);
  auto identity = new_field_identity(label, keys);
  if (!identity) return std::unexpected(identity.error());
  model::FieldType type = model::FieldType::Enrichment{model::Indirect<model::EnrichmentConfig>(std::move(*checked))};
  auto field = new_field_def(identity->first, identity->second, std::string(label), std::move(type));
  if (!field) return std::unexpected(field.error());
  auto position = placement_position(store, **table, placement);
  if (!position) return std::unexpected(position.error());
  CommitSummaryRecord summary;
  summary.fields_added = 1;
  summary.note = commit_scope_field_entry(label, field->type);
  auto commit = prepare_change(store, ChangeSpec{std::string(kAddEnrichmentColumnMessage), CommitKind::FieldAdded,
                                                 commit_scope_for_field(table_id, field->id), std::move(summary)});
  if (!commit) return std::unexpected(commit.error());
  if (auto ok = create_field(store, store.workspace_id(), table_id, *field, *position, *commit); !ok) {
    return std::unexpected(ok.error());
  }
  return EnrichmentColumnAdded{field->id, commit->id, std::move(mapped)};
}

}  // namespace korvell::storage
