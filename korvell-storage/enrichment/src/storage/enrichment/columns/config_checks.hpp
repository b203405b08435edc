// Checks of an enrichment column's configuration that need the table or the
// workspace: inputs against the method's declared inputs and the table's
// fields; web search in the OpenAI and Anthropic methods only in a cloud
// workspace; built-in table methods naming tables and fields that exist.
#pragma once

#include "model/enrichment_config.hpp"
#include "storage/records/table_schema.hpp"

namespace korvell::storage {

// Inputs the method does not declare (InvalidArgument "inputs.<key>",
// "unknown_input") and plain-text bindings that name no field of the table by
// id or label (…, "no field named \"<text>\" on this table"). Saved HTTP
// requests and methods the catalogue does not know are not checked here.
Result<model::EnrichmentConfig> check_custom_http_config(model::EnrichmentConfig config,
                                                         const std::vector<FieldDef>& fields);
// Returns the configuration unchanged.
Result<model::EnrichmentConfig> check_enrichment_column_config(WorkspaceStore& store, const TableSchema& table,
                                                               model::EnrichmentConfig config);
// InvalidValue "web search cloud only".
Result<void> check_web_search_cloud_only(WorkspaceStore& store, const model::EnrichmentConfig& config);
// Sync state of this workspace in data mode cloud_primary or local_cache.
Result<bool> is_cloud_workspace(WorkspaceStore& store);

}  // namespace korvell::storage
