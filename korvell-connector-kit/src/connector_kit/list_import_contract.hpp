// What every road of a list import shares: the paging token of the next page
// and its checks, the check of item-member-to-field mappings, the origin cell
// that records in each imported row what it came from, and the short labels
// that name a source. Refusals are InvalidValue with the labels below.
//
// Origin value (compact JSON text in the origin field's JSON cell): the
// item's members in order (a non-object item as {"value": item}), then
// "korvell_source": the source text, "<kind>:<rest>" with the kinds "csv",
// "list" ("list:<provider id>:<more>") and "webhook". An existing
// "korvell_source" keeps its place and takes the new text.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "connector_kit/declared_connector.hpp"
#include "formula/value.hpp"
#include "model/model_error.hpp"
#include "platform/json/value.hpp"

namespace korvell::connector_kit {

inline constexpr std::string_view kImportSourceMember = "korvell_source";
inline constexpr std::size_t kMaxListCursorBytes = 1024;
inline constexpr std::uint32_t kMaxListPageSize = 500;
inline constexpr std::size_t kMaxListImportMappings = 256;
inline constexpr std::size_t kMaxImportOriginBytes = 100000;

struct ListFieldMapping {
  std::string from_path;  // a JSON pointer into one item
  std::string to_field_id;
  bool operator==(const ListFieldMapping&) const = default;
};

// "list import page", "list import cursor" (blank, over 1024 bytes, a control
// byte or DEL, surrounding white space), "list import offset".
model::ModelResult<void> check_list_page_token(const ListPageToken& token);
// "list import mappings" (over 256), the path's own "json path", "list import
// mapping field" (not an identifier, or repeated).
model::ModelResult<void> check_list_import_mappings(std::span<const ListFieldMapping> mappings);

platform::json::Value with_import_source(const platform::json::Value& item, std::string_view source);
// Sets the origin cell in `cells`; "list import origin field" (blank id),
// "list import origin json", "list import origin size" (over 100000 bytes).
model::ModelResult<void> store_list_import_origin(formula::FormulaRow& cells, const platform::json::Value& item,
                                                  std::string_view source, const std::string& origin_field_id);

// The grid's source badge: "CSV import", "Webhook", a provider's display name
// or "List import"; none for anything else.
std::optional<std::string> import_source_label(std::string_view cell_text);
// "{provider} · {method label}", or "Source" when either is unknown.
std::string list_import_source_label(std::string_view provider_id, std::string_view method_id);

}  // namespace korvell::connector_kit
