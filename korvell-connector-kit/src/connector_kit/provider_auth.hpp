// Where a provider's credential goes in a request, and putting it there.
// The placement comes from a connector declaration's "auth" member:
//
//   {"header": {"name": N, "prefix": P}}   header N with P + secret
//   {"query": {"name": N}}                 query parameter N = secret
//   basic                                  Basic authorization, the secret as user or password
//   custom headers                         the secret is a JSON object of header names and values
//   delegated                              placed by the dispatching code itself
//   {"fields": [{"field", "in", "name"}]}  connection fields of a stored blob, each into a
//                                          header, query parameter, body member, path
//                                          placeholder or Basic authorization
//
// Every refusal is invalid "provider authentication" and never names the
// refused value; only the custom-header reader's own errors pass through.
// Texts that held a secret are wiped before they are released.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "connector_kit/http/provider_http.hpp"
#include "model/model_error.hpp"

namespace korvell::connector_kit {

struct HeaderAuth {
  std::string name;
  std::string prefix;
  bool operator==(const HeaderAuth&) const = default;
};
struct QueryAuth {
  std::string name;
  bool operator==(const QueryAuth&) const = default;
};
struct BasicAuth {
  std::string fixed;           // the other half of the pair
  bool secret_is_user = true;  // false: the fixed text is the user
  bool operator==(const BasicAuth&) const = default;
};
struct CustomHeadersAuth {
  bool operator==(const CustomHeadersAuth&) const = default;
};
struct DelegatedAuth {
  std::string scheme;
  bool operator==(const DelegatedAuth&) const = default;
};

// One connection field placed into the request.
struct FieldInHeader {
  std::string field;
  std::string name;
  std::string prefix;
  bool operator==(const FieldInHeader&) const = default;
};
struct FieldInQuery {
  std::string field;
  std::string name;
  bool operator==(const FieldInQuery&) const = default;
};
struct FieldInBody {
  std::string field;
  std::string member;
  bool operator==(const FieldInBody&) const = default;
};
struct FieldInPath {
  std::string field;
  std::string placeholder;  // the name between braces
  bool operator==(const FieldInPath&) const = default;
};
struct FieldsAsBasic {
  std::string user_field;
  std::string password_field;
  bool operator==(const FieldsAsBasic&) const = default;
};
using FieldPlacement = std::variant<FieldInHeader, FieldInQuery, FieldInBody, FieldInPath, FieldsAsBasic>;

struct FieldsAuth {
  std::string provider_id;
  std::vector<FieldPlacement> placements;
  bool operator==(const FieldsAuth&) const = default;
};

using ProviderAuth = std::variant<HeaderAuth, QueryAuth, BasicAuth, CustomHeadersAuth, DelegatedAuth, FieldsAuth>;

// Checks the headers the request already carries (tokens, acceptable values,
// no name twice ignoring ASCII case), then places the secret.
model::ModelResult<void> apply_provider_auth(ProviderHttpRequest& request, const ProviderAuth& auth,
                                             std::string_view secret);

// Not empty, and no character below U+0020 or from U+007F to U+009F.
bool is_acceptable_auth_value(std::string_view value);

// A header with a token name, an acceptable value and a name the request
// does not carry yet (ASCII case ignored), appended last.
model::ModelResult<void> add_request_header(ProviderHttpRequest& request, std::string_view name,
                                            std::string_view value);
// name=value, the value percent-encoded, appended to the query; refused on a
// URL with a fragment or one that already names the parameter.
model::ModelResult<void> add_query_parameter(ProviderHttpRequest& request, std::string_view name,
                                             std::string_view value);
// "Authorization: Basic " + Base64(user ":" password); the user holds no ":".
model::ModelResult<void> add_basic_authorization(ProviderHttpRequest& request, std::string_view user,
                                                 std::string_view password);

}  // namespace korvell::connector_kit
