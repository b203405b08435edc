#include "connector_kit/provider_auth.hpp"

#include <algorithm>

#include "connector_kit/http/header_text.hpp"
#include "connector_kit/provider_credentials.hpp"
#include "model/custom_http/custom_auth_headers.hpp"
#include "model/custom_http/request_values.hpp"
#include "platform/encoding/base64.hpp"
#include "platform/unicode/ascii_case.hpp"
#include "platform/unicode/properties.hpp"
#include "platform/unicode/utf8.hpp"

namespace korvell::connector_kit {

namespace {

model::ModelResult<void> refused() {
  return std::unexpected(model::ModelError::invalid_value("provider authentication"));
}

bool query_name_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

bool carries_header(const ProviderHttpRequest& request, std::string_view name) {
  return std::any_of(request.headers.begin(), request.headers.end(),
                     [&](const HttpHeader& h) { return platform::unicode::ascii_iequal(h.first, name); });
}

// The value of a connection field for placing: present, not empty and free
// of control characters.
const SecretText* field_value(const ConnectionFields& fields, const std::string& name) {
  auto it = fields.find(name);
  if (it == fields.end() || !is_acceptable_auth_value(it->second.view())) return nullptr;
  return &it->second;
}

model::ModelResult<void> place_in_path(ProviderHttpRequest& request, const std::string& placeholder_name,
                                       std::string_view value) {
  const std::string placeholder = "{" + placeholder_name + "}";
  const std::string_view url = request.url.view();
  const std::size_t query_start = std::min(url.find('?'), url.size());
  const std::string_view path = url.substr(0, query_start);
  if (path.find(placeholder) == std::string_view::npos || value == "." || value == "..") return refused();
  SecretText encoded(model::encode_path_segment(value));
  SecretText replaced;
  std::string& out = replaced.mutable_str();
  out.reserve(url.size() + encoded.size() * 4);
  std::size_t at = 0;
  while (true) {
    const std::size_t found = path.find(placeholder, at);
    if (found == std::string_view::npos) break;
    out.append(path.substr(at, found - at));
    out.append(encoded.view());
    at = found + placeholder.size();
  }
  out.append(url.substr(at));
  request.url = std::move(replaced);  // the former URL is wiped on replacement
  return {};
}

model::ModelResult<void> place_field(ProviderHttpRequest& request, const ConnectionFields& fields,
                                     const FieldPlacement& placement) {
  if (const auto* header = std::get_if<FieldInHeader>(&placement)) {
    const SecretText* value = field_value(fields, header->field);
    if (value == nullptr) return refused();
    SecretText full(header->prefix + value->str());
    return add_request_header(request, header->name, full.view());
  }
  if (const auto* query = std::get_if<FieldInQuery>(&placement)) {
    const SecretText* value = field_value(fields, query->field);
    if (value == nullptr) return refused();
    return add_query_parameter(request, query->name, value->view());
  }
  if (const auto* body = std::get_if<FieldInBody>(&placement)) {
    const SecretText* value = field_value(fields, body->field);
    auto* json = std::get_if<platform::json::Value>(&request.body);
    if (value == nullptr || json == nullptr || !json->is_object() || json->as_object().contains(body->member)) {
      return refused();
    }
    json->as_object().append(body->member, platform::json::Value(value->str()));
    return {};
  }
  if (const auto* path = std::get_if<FieldInPath>(&placement)) {
    const SecretText* value = field_value(fields, path->field);
    if (value == nullptr) return refused();
    return place_in_path(request, path->placeholder, value->view());
  }
  const auto& basic = std::get<FieldsAsBasic>(placement);
  const SecretText* user = field_value(fields, basic.user_field);
  const SecretText* password = field_value(fields, basic.password_field);
  if (user == nullptr || password == nullptr) return refused();
  return add_basic_authorization(request, user->view(), password->view());
}

}  // namespace

bool is_acceptable_auth_value(std::string_view value) {
  if (value.empty()) return false;
  for (const auto& scalar : platform::unicode::Utf8Scalars(value)) {
    if (platform::unicode::is_control(scalar.value)) return false;
  }
  return true;
}

model::ModelResult<void> add_request_header(ProviderHttpRequest& request, std::string_view name,
                                            std::string_view value) {
  if (!is_header_token(name) || !is_acceptable_auth_value(value) || carries_header(request, name)) return refused();
  request.headers.emplace_back(std::string(name), SecretText(value));
  return {};
}

model::ModelResult<void> add_query_parameter(ProviderHttpRequest& request, std::string_view name,
                                             std::string_view value) {
  if (name.empty() || !std::all_of(name.begin(), name.end(), query_name_char) || !is_acceptable_auth_value(value)) {
    return refused();
  }
  const std::string_view url = request.url.view();
  if (url.find('#') != std::string_view::npos) return refused();
  const std::size_t question = url.find('?');
  if (question != std::string_view::npos) {
    std::string_view query = url.substr(question + 1);
    while (true) {
      const std::size_t amp = query.find('&');
      const std::string_view piece = query.substr(0, amp);
      if (piece.substr(0, piece.find('=')) == name) return refused();
      if (amp == std::string_view::npos) break;
      query.remove_prefix(amp + 1);
    }
  }
  SecretText encoded(model::encode_path_segment(value));
  SecretText extended;
  std::string& out = extended.mutable_str();
  out.reserve(url.size() + name.size() + encoded.size() + 2);
  out.append(url);
  out.push_back(question == std::string_view::npos ? '?' : '&');
  out.append(name);
  out.push_back('=');
  out.append(encoded.view());
  request.url = std::move(extended);
  return {};
}

model::ModelResult<void> add_basic_authorization(ProviderHttpRequest& request, std::string_view user,
                                                 std::string_view password) {
  if (!is_acceptable_auth_value(user) || user.find(':') != std::string_view::npos ||
      !is_acceptable_auth_value(password)) {
    return refused();
  }
  SecretText joined;
  joined.mutable_str().reserve(user.size() + password.size() + 1);
  joined.mutable_str().append(user).append(":").append(password);
  SecretText encoded(platform::encoding::base64_encode(platform::as_bytes(joined.view())));
  SecretText value;
  value.mutable_str().reserve(encoded.size() + 6);
  value.mutable_str().append("Basic ").append(encoded.view());
  return add_request_header(request, "Authorization", value.view());
}

model::ModelResult<void> apply_provider_auth(ProviderHttpRequest& request, const ProviderAuth& auth,
                                             std::string_view secret) {
  for (std::size_t i = 0; i < request.headers.size(); ++i) {
    const auto& [name, value] = request.headers[i];
    if (!is_header_token(name) || !is_acceptable_auth_value(value.view())) return refused();
    for (std::size_t j = 0; j < i; ++j) {
      if (platform::unicode::ascii_iequal(request.headers[j].first, name)) return refused();
    }
  }
  if (const auto* header = std::get_if<HeaderAuth>(&auth)) {
    SecretText value;
    value.mutable_str().reserve(header->prefix.size() + secret.size());
    value.mutable_str().append(header->prefix).append(secret);
    return add_request_header(request, header->name, value.view());
  }
  if (const auto* query = std::get_if<QueryAuth>(&auth)) return add_query_parameter(request, query->name, secret);
  if (const auto* basic = std::get_if<BasicAuth>(&auth)) {
    return basic->secret_is_user ? add_basic_authorization(request, secret, basic->fixed)
                                 : add_basic_authorization(request, basic->fixed, secret);
  }
  if (std::holds_alternative<CustomHeadersAuth>(auth)) {
    auto headers = model::parse_custom_auth_headers(secret);
    if (!headers) return std::unexpected(std::move(headers.error()));
    model::ModelResult<void> placed;
    for (auto& [name, value] : *headers) {
      if (placed) placed = add_request_header(request, name, value);
      wipe_string(value);
    }
    return placed;
  }
  if (std::holds_alternative<DelegatedAuth>(auth)) return refused();
  const auto& fields_auth = std::get<FieldsAuth>(auth);
  auto fields = parse_credential_blob(fields_auth.provider_id, secret);
  if (!fields) return refused();
  for (const auto& placement : fields_auth.placements) {
    if (auto placed = place_field(request, *fields, placement); !placed) return placed;
  }
  return {};
}

}  // namespace korvell::connector_kit
