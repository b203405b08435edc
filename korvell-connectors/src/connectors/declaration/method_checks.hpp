// Checks that refuse a declaration whose requests cannot be sent as declared:
// extra headers, the connection test, each method's wire fields and path
// placeholders, and the fit between placed connection fields and methods.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "connectors/declaration/declaration.hpp"
#include "connectors/declaration/problem.hpp"
#include "platform/json/value.hpp"

namespace korvell::connectors {

// The placeholders of a path, in path order: the text between each "{" and
// the first "}" after it ("{}" holds the empty name; a "{" without a "}"
// after it holds none).
std::vector<std::string_view> path_placeholders(std::string_view path);

// `auth` is the auth the methods carry, or none when there is no method.
Checked<std::vector<std::pair<std::string, std::string>>> check_extra_headers(
    const std::map<std::string, std::string>& headers, const ProviderAuth* auth);
Checked<std::optional<ConnectionTest>> check_connection_test(const std::optional<platform::json::Value>& test,
                                                             CredentialKind credential,
                                                             const std::vector<CatalogMethod>& methods);
Checked<void> check_field_placements(const ProviderAuth& auth, const std::vector<CatalogMethod>& methods);

// A method's request side and its answer side.
struct ReadWiring {
  MethodWiring wiring;
  ResultExtraction extraction;
};
// `method` is one entry of "methods" without its catalog keys.
Checked<ReadWiring> read_method_wiring(const platform::json::Value& method, std::string_view place,
                                       const std::vector<CatalogMethod>& methods);
Checked<void> check_wire_field_clashes(const ProviderAuth& auth, const std::vector<MethodWiring>& wirings);

}  // namespace korvell::connectors
