// The credential kept for one provider, as a plain key or as a connection:
// the values of the connection fields the provider declares. A connection is
// stored as one CredentialBlob JSON text of at most 4096 bytes:
//
//   version 2  {"v":2,"provider":"<provider id>","fields":{"<name>":"<value>",...}}
//              (written with the fields in byte order of their names)
//   version 1  {"v":1,"url":"<instance url>","key":"<client id>","secret":"<client secret>"}
//              (older OAuth client credentials; only read)
//
// Either form may also be a JSON array of the same values in that order.
// Unknown, repeated or missing members, a wrong type or anything after the
// value make a text unreadable. Keys, field values, client ids and secrets
// are held in buffers that are wiped when released; no error carries them.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "connector_kit/provider_catalog.hpp"
#include "connector_kit/secret_text.hpp"
#include "model/model_error.hpp"

namespace korvell::connector_kit {

inline constexpr std::size_t kMaxProviderSecretBytes = 4096;
inline constexpr std::size_t kMaxCredentialBlobBytes = 4096;
inline constexpr std::size_t kMaxConnectionValueBytes = 1024;
inline constexpr std::size_t kMaxInstanceUrlBytes = 2048;
inline constexpr std::size_t kMaxInstanceHostBytes = 253;

// Field name -> value, in byte order of the names.
using ConnectionFields = std::map<std::string, SecretText, std::less<>>;
using ConnectionPair = std::pair<std::string, SecretText>;

struct OAuthClientCredential {
  std::string instance_url;  // "https://" + host
  SecretText client_id;
  SecretText client_secret;
};

// Entry mode checks what a user typed; load mode re-checks what was stored.
enum class ConnectionMode { Entry, Load };

// The key unchanged (surrounding spaces kept), or the empty-value error
// "provider credential" when blank, invalid "provider credential" when over
// 4096 bytes or holding a control character.
model::ModelResult<SecretText> check_provider_secret(SecretText key);

// "https://" + the host (lower case, trailing dots cut, path dropped). No
// query, fragment, user information, backslash or port other than 443; a
// public https endpoint. Invalid "instance url" otherwise.
model::ModelResult<std::string> normalize_instance_url(std::string_view text);
// The same, and the host may not be an IP address.
model::ModelResult<std::string> check_instance_url_host(std::string_view text);

model::ModelResult<ConnectionFields> check_connection_fields(
    std::string_view provider_id, const std::vector<ConnectionPair>& pairs, ConnectionMode mode,
    const ProviderDirectory& directory = ProviderDirectory::process());

// The fields of a version 2 blob of this provider, unchecked; invalid
// "connection" otherwise.
model::ModelResult<ConnectionFields> parse_credential_blob(std::string_view provider_id, std::string_view stored);
// parse_credential_blob, then check_connection_fields in load mode.
model::ModelResult<ConnectionFields> load_connection_fields(
    std::string_view provider_id, std::string_view stored,
    const ProviderDirectory& directory = ProviderDirectory::process());

model::ModelResult<SecretText> required_connection_field(const ConnectionFields& fields, std::string_view name);

// Invalid "oauth credential" unless the URL normalises and the id and secret
// are non-blank, at most 1024 bytes, free of control characters, and the id
// holds no ":".
model::ModelResult<OAuthClientCredential> build_oauth_credential(std::string_view instance_url,
                                                                 std::string_view client_id,
                                                                 std::string_view client_secret);
// From "instance_url", "client_id" and "client_secret".
model::ModelResult<OAuthClientCredential> oauth_credential_from_fields(const ConnectionFields& fields);
// A version 2 blob, else the older version 1 form.
model::ModelResult<OAuthClientCredential> parse_oauth_credential(
    std::string_view provider_id, std::string_view stored,
    const ProviderDirectory& directory = ProviderDirectory::process());

// The version 2 blob to store for entered fields (checked in entry mode).
model::ModelResult<SecretText> verify_provider_connection(
    std::string_view provider_id, const std::vector<ConnectionPair>& pairs,
    const ProviderDirectory& directory = ProviderDirectory::process());
// A stored credential of any supported form, checked again and written as a
// version 2 blob. Invalid "provider takes no connection" for providers whose
// credential is a plain key.
model::ModelResult<SecretText> normalize_stored_connection(
    std::string_view provider_id, std::string_view stored,
    const ProviderDirectory& directory = ProviderDirectory::process());

}  // namespace korvell::connector_kit
