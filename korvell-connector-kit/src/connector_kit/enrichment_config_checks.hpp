// The check of an enrichment column's configuration before it is stored,
// for every provider: declared methods, the built-in table methods and the
// custom HTTP provider. The configuration comes back in its normal form
// (inputs under their current keys, field names resolved to ids, template
// references rewritten to "{field id[/path][!]}", a custom HTTP method id
// generated and mirrored); callers store what they get back, never what they
// sent. The first failure is returned; nothing is partly checked.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "model/enrichment_config.hpp"
#include "model/field_def.hpp"
#include "model/model_error.hpp"

namespace korvell::connector_kit {

inline constexpr std::size_t kMaxLiteralStructureBytes = 16384;
inline constexpr std::size_t kMaxListEntryNameBytes = 80;

model::ModelResult<model::EnrichmentConfig> check_custom_http_config(model::EnrichmentConfig config,
                                                                     std::span<const model::FieldDef> fields);

// Ok when the catalogue offers the method for columns (row_enrich or
// row_action); InvalidValue "integration method" otherwise.
model::ModelResult<void> require_catalog_method(std::string_view provider_id, std::string_view method_id);

// The declared input's display label, or the key itself.
std::string method_input_label(std::string_view provider_id, std::string_view method_id, std::string_view key);

}  // namespace korvell::connector_kit
