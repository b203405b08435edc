// Checks that tie the file's paging description to the methods that page,
// and each readable object to the GET method that lists it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "connectors/declaration/declaration.hpp"
#include "connectors/declaration/file_records.hpp"
#include "connectors/declaration/problem.hpp"

namespace korvell::connectors {

// (method id, input) pairs of the wire fields placed in the query; the id is
// empty for a method without a text id.
using QueryInputs = std::vector<std::pair<std::string, std::string>>;

Checked<std::optional<DeclaredPages>> check_pages(const std::optional<json::Value>& pages,
                                                  const std::vector<CatalogMethod>& methods);
// `number_query_inputs` holds the query inputs whose kind is "id", "number" or "integer".
Checked<DeclaredObject> check_object(ObjectFile object, std::string_view place, std::string_view provider,
                                     const std::vector<CatalogMethod>& methods, const QueryInputs& query_inputs,
                                     const QueryInputs& number_query_inputs);

}  // namespace korvell::connectors
