// Checks of the credential, the connection fields a person fills and where
// the credential (or each connection field) goes in a request.
#pragma once

#include <span>

#include <optional>
#include <vector>

#include "connectors/declaration/declaration.hpp"
#include "connectors/declaration/file_records.hpp"
#include "connectors/declaration/problem.hpp"

namespace korvell::connectors {

struct CheckedConnection {
  CredentialKind credential = CredentialKind::ApiKey;
  std::vector<CatalogConnectionField> fields;
};

// Where a placed connection field goes: the index of its FieldPlacement.
enum class PlacementPlace : std::uint8_t { Header, Query, Body, Path, Basic };
PlacementPlace place_of(const connector_kit::FieldPlacement& placement);
// The header, query parameter, body member or path placeholder it writes;
// empty for Basic.
std::string_view placement_name(const connector_kit::FieldPlacement& placement);
// The placements of a "fields" auth; none for any other.
std::span<const connector_kit::FieldPlacement> field_placements(const ProviderAuth& auth);
bool is_fields_auth(const ProviderAuth& auth);

// An absent credential is api_key.
Checked<CheckedConnection> check_connection_fields(std::optional<CredentialKind> credential,
                                                   std::vector<ConnectionFile> entries);
// The reader's fault is reported at "/auth".
Checked<ProviderAuth> read_auth(const json::Value& value);
// A "fields" auth gets the provider id.
Checked<ProviderAuth> check_auth(ProviderAuth auth, CredentialKind credential,
                                 const std::vector<CatalogConnectionField>& fields, std::string_view provider);
Checked<std::vector<connector_kit::FieldPlacement>> check_auth_placements(
    std::vector<connector_kit::FieldPlacement> placements, const std::vector<CatalogConnectionField>& fields);

// Header names that no declaration may write: a request sets them itself.
// Compared without regard to ASCII case; every "x-forwarded-" name is one too.
bool is_reserved_header(std::string_view name);
// An RFC 7230 token: letters, digits and "!#$%&'*+-.^_`|~".
bool is_header_token(std::string_view name);

}  // namespace korvell::connectors
