// The application's own provider "korvell" and its three table methods,
// which work on the tables of the same workspace instead of calling out:
// send_row writes the row (or chosen fields) as a row of another table,
// send_list writes each item of a JSON list in the row as a row, find_rows
// looks up the rows of another table whose field matches a value of the row.
// They are declared like any provider's methods; this file also holds the
// check of one input binding against its declared input (used for every
// declared method) and the check of a table-method column against the
// workspace's tables, run before such a column is stored.
//
// Refusals are InvalidArgument "inputs.<key>" with a code: unknown_input,
// constant_not_allowed, wrong_type, missing_required, target_table_not_found,
// field_not_in_source, field_not_in_target, limit_out_of_range, invalid_path,
// too_many_mappings, table_enrichment_cycle; or InvalidValue "method".
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "connector_kit/provider_catalog.hpp"
#include "model/enrichment_config.hpp"
#include "model/field_def.hpp"
#include "model/model_error.hpp"

namespace korvell::connector_kit {

inline constexpr std::string_view kSendRowMethodId = "send_row";
inline constexpr std::string_view kSendListMethodId = "send_list";
inline constexpr std::string_view kFindRowsMethodId = "find_rows";

inline constexpr std::size_t kMaxSendMappings = 256;
inline constexpr std::uint64_t kMaxFindRowsLimit = 10;
inline constexpr std::size_t kMaxSendListItems = 100;

// The provider "korvell" with send_row, send_list and find_rows, as the
// built-in catalogue lists it.
CatalogProvider table_method_provider();

// True for the three methods of the provider "korvell".
bool is_table_method(std::string_view provider_id, std::string_view method_id);

// None when accepted; else "constant_not_allowed" or "wrong_type".
std::optional<std::string_view> check_input_binding(const CatalogInput& input, const model::InputBinding& binding);

model::ModelError input_argument_error(std::string_view key, std::string_view code);
// The value of the key's binding when it is a literal value binding.
const platform::json::Value* literal_input(const model::InputMap& inputs, std::string_view key);
bool choice_allows(std::string_view text, std::span<const std::string> choices);

// A table of the workspace as these checks read it.
struct MethodTable {
  std::string_view id;
  std::span<const model::FieldDef> fields;
};

// The check of a table-method column (`config`) held by `source` against
// the workspace's tables, cycles of send columns included.
model::ModelResult<void> check_table_method_inputs(const model::EnrichmentConfig& config, const MethodTable& source,
                                                   std::span<const MethodTable> tables);

// Whether a field is a send column into the table: send_list when `list`,
// else send_row.
bool sends_into_table(const model::FieldType& type, std::string_view table_id, bool list);

}  // namespace korvell::connector_kit
