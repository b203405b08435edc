// Conversion of a declaration's named results into shared result contracts.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "connectors/declaration/declaration.hpp"
#include "connectors/declaration/problem.hpp"
#include "platform/json/value.hpp"

namespace korvell::connectors {

using ResultTable = std::map<std::string, std::shared_ptr<const DeclaredResult>>;

// Every entry is checked, in ascending byte order of the names, also those
// that no method names.
Checked<ResultTable> convert_results(const std::map<std::string, platform::json::Value>& results);

}  // namespace korvell::connectors
