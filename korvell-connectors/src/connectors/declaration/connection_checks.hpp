// Checks of the credential, the connection fields a person fills and where
// the credential (or each connection field) goes in a request.
#pragma once

#include <optional>
#include <vector>

#include "connectors/declaration/declaration.hpp"
#include "connectors/declaration/file_records.hpp"
#include "connectors/declaration/problem.hpp"

namespace korvell::connectors {

struct CheckedConnection {
  CredentialKind credential = CredentialKind::ApiKey;
  std::vector<ConnectionField> fields;
};

// An absent credential is api_key.
Checked<CheckedConnection> check_connection_fields(std::optional<CredentialKind> credential,
                                                   std::vector<ConnectionFile> entries);
// The reader's fault is reported at "/auth".
Checked<DeclaredAuth> read_auth(const json::Value& value);
Checked<DeclaredAuth> check_auth(DeclaredAuth auth, CredentialKind credential,
                                 const std::vector<ConnectionField>& fields);
Checked<std::vector<AuthPlacement>> check_auth_placements(std::vector<AuthPlacement> placements,
                                                          const std::vector<ConnectionField>& fields);

// Header names that no declaration may write: a request sets them itself.
// Compared without regard to ASCII case; every "x-forwarded-" name is one too.
bool is_reserved_header(std::string_view name);
// An RFC 7230 token: letters, digits and "!#$%&'*+-.^_`|~".
bool is_header_token(std::string_view name);

}  // namespace korvell::connectors
