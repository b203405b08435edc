#include "storage/enrichment/columns/config_checks.hpp"

#include <algorithm>

#include "formula/functions/argument_text.hpp"
#include "platform/unicode/ascii_case.hpp"
#include "platform/unicode/case_mapping.hpp"
#include "storage/database/ids.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/enrichment/table_methods/method_catalog.hpp"
#include "storage/enrichment/table_methods/method_config_check.hpp"
#include "storage/history/sync/sync_operations.hpp"

namespace korvell::storage {
namespace {

bool web_search_on(const model::InputBinding& binding) {
  const auto* constant = std::get_if<model::InputBinding::Value>(&binding.kind);
  if (!constant) return true;
  const auto& value = constant->value;
  if (value.is_null()) return false;
  if (value.is_bool()) return value.as_bool();
  if (value.is_string()) {
    std::string text = trim_text(value.as_string());
    return !(text.empty() || platform::unicode::ascii_lower(text) == "false");
  }
  return true;
}

bool names_field(const std::vector<FieldDef>& fields, std::string_view text) {
  std::string label = platform::unicode::to_lower(trim_text(text));
  return std::any_of(fields.begin(), fields.end(), [&](const FieldDef& f) {
    return f.id == text || platform::unicode::to_lower(trim_text(f.label)) == label;
  });
}

}  // namespace

Result<model::EnrichmentConfig> check_custom_http_config(model::EnrichmentConfig config,
                                                         const std::vector<FieldDef>& fields) {
  auto signature = method_input_signature(config.provider_id, config.method_id);
  for (const auto& [key, binding] : config.input_map) {
    if (signature) {
      bool declared = std::ranges::find(signature->required, key) != signature->required.end() ||
                      std::ranges::find(signature->optional, key) != signature->optional.end();
      for (const auto& group : signature->required_any_of) {
        declared = declared || std::ranges::find(group, key) != group.end();
      }
      if (!declared) return fail(ModelError::InvalidArgument{"inputs." + key, "unknown_input"});
    }
    // A table method's plain texts name tables and target fields too; its
    // own check reads them.
    if (is_table_method(config.provider_id, config.method_id)) continue;
    const auto* field = std::get_if<model::InputBinding::Field>(&binding.kind);
    if (field && !names_field(fields, field->field_id)) {
      return fail(
          ModelError::InvalidArgument{"inputs." + key, "no field named \"" + field->field_id + "\" on this table"});
    }
  }
  return config;
}

Result<bool> is_cloud_workspace(WorkspaceStore& store) {
  auto binding = workspace_data_mode(store);
  if (!binding) return std::unexpected(binding.error());
  if (!*binding) return false;
  return (*binding)->workspace_id == store.workspace_id() &&
         ((*binding)->mode == DataMode::CloudPrimary || (*binding)->mode == DataMode::LocalCache);
}

Result<void> check_web_search_cloud_only(WorkspaceStore& store, const model::EnrichmentConfig& config) {
  if (config.provider_id != "openai" && config.provider_id != "anthropic") return {};
  auto input = config.input_map.find("web_search");
  if (input == config.input_map.end() || !web_search_on(input->second)) return {};
  auto cloud = is_cloud_workspace(store);
  if (!cloud) return std::unexpected(cloud.error());
  if (!*cloud) return invalid_value("web search cloud only");
  return {};
}

Result<model::EnrichmentConfig> check_enrichment_column_config(WorkspaceStore& store, const TableSchema& table,
                                                               model::EnrichmentConfig config) {
  if (auto ok = check_web_search_cloud_only(store, config); !ok) return std::unexpected(ok.error());
  if (catalog_method_listed(config.provider_id, config.method_id) && config.provider_id == kTableMethodProviderId) {
    auto tables = load_workspace_tables(store, store.workspace_id());
    if (!tables) return std::unexpected(tables.error());
    if (auto ok = check_table_method_config(config, table, *tables); !ok) return std::unexpected(ok.error());
  }
  return config;
}

}  // namespace korvell::storage
