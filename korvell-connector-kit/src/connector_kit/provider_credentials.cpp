#include "connector_kit/provider_credentials.hpp"

#include <algorithm>
#include <optional>
#include <set>

#include "connector_kit/http/provider_http.hpp"
#include "model/custom_http/custom_http_endpoint.hpp"
#include "model/unicode_text.hpp"
#include "platform/json/read.hpp"
#include "platform/json/write.hpp"
#include "platform/unicode/properties.hpp"
#include "platform/url/url.hpp"

namespace korvell::connector_kit {

namespace json = platform::json;

namespace {

model::ModelError refused(std::string label) { return model::ModelError::invalid_value(std::move(label)); }

bool has_control(std::string_view text) {
  for (const auto& scalar : platform::unicode::Utf8Scalars(text)) {
    if (platform::unicode::is_control(scalar.value)) return true;
  }
  return false;
}

bool blank(std::string_view text) { return model::trim_unicode(text).empty(); }

// A connection value as typed: at most 1024 bytes, no control character.
bool plain_value(std::string_view text) { return text.size() <= kMaxConnectionValueBytes && !has_control(text); }

// The members of a blob object (each exactly once, nothing else) or the
// elements of a blob array, in the order of `names`.
std::optional<std::vector<const json::Value*>> blob_parts(const json::Value& value,
                                                          std::initializer_list<std::string_view> names) {
  std::vector<const json::Value*> parts;
  if (const json::Array* array = value.if_array()) {
    if (array->size() != names.size()) return std::nullopt;
    for (const auto& element : *array) parts.push_back(&element);
    return parts;
  }
  const json::Object* object = value.if_object();
  if (object == nullptr || object->size() != names.size()) return std::nullopt;
  for (std::string_view name : names) {
    const json::Value* found = nullptr;
    for (const auto& [key, member] : *object) {
      if (key != name) continue;
      if (found != nullptr) return std::nullopt;
      found = &member;
    }
    if (found == nullptr) return std::nullopt;
    parts.push_back(found);
  }
  return parts;
}

std::optional<std::uint64_t> version_of(const json::Value& value) {
  const json::Number* number = value.if_number();
  if (number == nullptr) return std::nullopt;
  auto v = number->as_u64();
  if (!v || *v > 255) return std::nullopt;
  return v;
}

// The blob's JSON with every text wiped when it goes out of scope.
struct ParsedBlob {
  std::optional<json::Value> value;
  ~ParsedBlob() {
    if (value) wipe_json(*value);
  }
};

ParsedBlob read_blob(std::string_view stored) {
  ParsedBlob blob;
  if (stored.size() > kMaxCredentialBlobBytes) return blob;
  auto parsed = json::parse(stored, json::ReadOptions{json::DuplicateMembers::KeepAll});
  if (parsed) blob.value = std::move(*parsed);
  return blob;
}

bool host_matches(std::string_view host, std::string_view pattern) {
  if (pattern.starts_with('*')) {
    const std::string_view rest = pattern.substr(1);
    return host.size() > rest.size() && host.ends_with(rest);
  }
  return host == pattern;
}

model::ModelResult<SecretText> write_blob(std::string_view provider_id, const ConnectionFields& fields) {
  std::size_t estimate = 64 + 2 * provider_id.size();
  for (const auto& [name, value] : fields) estimate += 2 * (name.size() + value.size()) + 8;
  SecretText text;
  std::string& out = text.mutable_str();
  out.reserve(estimate);
  out += R"({"v":2,"provider":)";
  json::write_string(out, provider_id);
  out += R"(,"fields":{)";
  bool first = true;
  for (const auto& [name, value] : fields) {
    if (!first) out.push_back(',');
    first = false;
    json::write_string(out, name);
    out.push_back(':');
    json::write_string(out, value.view());
  }
  out += "}}";
  if (out.size() > kMaxCredentialBlobBytes) return std::unexpected(refused("connection"));
  return text;
}

}  // namespace

model::ModelResult<SecretText> check_provider_secret(SecretText key) {
  if (blank(key.view())) return std::unexpected(model::ModelError::empty_value("provider credential"));
  if (key.size() > kMaxProviderSecretBytes || has_control(key.view())) {
    return std::unexpected(refused("provider credential"));
  }
  return key;
}

model::ModelResult<std::string> normalize_instance_url(std::string_view text) {
  const auto bad = [] { return std::unexpected(refused("instance url")); };
  if (text.size() > kMaxInstanceUrlBytes || text.find_first_of("#?@\\") != std::string_view::npos) return bad();
  if (!model::validate_custom_http_endpoint(text)) return bad();
  auto url = platform::url::parse(text);
  if (!url || url->port_number() || !url->host_record()) return bad();
  std::string host = url->hostname();
  while (!host.empty() && host.back() == '.') host.pop_back();
  if (host.empty() || host.size() > kMaxInstanceHostBytes) return bad();
  return "https://" + host;
}

model::ModelResult<std::string> check_instance_url_host(std::string_view text) {
  auto normalized = normalize_instance_url(text);
  if (!normalized) return normalized;
  auto url = platform::url::parse(*normalized);
  const auto kind = url ? url->host_kind() : std::nullopt;
  if (!kind || *kind == platform::url::HostKind::Ipv4 || *kind == platform::url::HostKind::Ipv6) {
    return std::unexpected(refused("instance url"));
  }
  return normalized;
}

model::ModelResult<ConnectionFields> check_connection_fields(std::string_view provider_id,
                                                             const std::vector<ConnectionPair>& pairs,
                                                             ConnectionMode mode, const ProviderDirectory& directory) {
  const CatalogProvider* provider = directory.find_provider(provider_id);
  if (provider == nullptr || provider->connection_fields.empty()) {
    return std::unexpected(refused("provider takes no connection"));
  }
  ConnectionFields stored;
  for (const auto& [name, value] : pairs) {
    const auto declared = std::find_if(provider->connection_fields.begin(), provider->connection_fields.end(),
                                       [&](const CatalogConnectionField& f) { return f.name == name; });
    if (declared == provider->connection_fields.end() || stored.contains(name)) {
      return std::unexpected(refused("connection"));
    }
    if (blank(value.view())) continue;
    std::optional<SecretText> accepted;
    if (declared->kind == ConnectionFieldKind::Url) {
      const std::string_view trimmed = model::trim_unicode(value.view());
      auto url = mode == ConnectionMode::Load ? normalize_instance_url(trimmed) : check_instance_url_host(trimmed);
      if (url && mode == ConnectionMode::Entry && !declared->allowed_hosts.empty()) {
        const std::string_view host = std::string_view(*url).substr(std::string_view("https://").size());
        if (std::none_of(declared->allowed_hosts.begin(), declared->allowed_hosts.end(),
                         [&](const std::string& pattern) { return host_matches(host, pattern); })) {
          url = std::unexpected(refused("instance url"));
        }
      }
      if (url) accepted = SecretText(std::move(*url));
    } else if (plain_value(value.view())) {
      accepted = value;
    }
    if (!accepted) return std::unexpected(refused(declared->label));
    stored.emplace(name, std::move(*accepted));
  }
  for (const auto& field : provider->connection_fields) {
    if (field.required && !stored.contains(field.name))
      return std::unexpected(model::ModelError::empty_value(field.label));
  }
  switch (provider->credential_shape) {
    case CredentialShape::Fields:
      break;
    case CredentialShape::InstanceUrlKeySecret:
      if (auto credential = oauth_credential_from_fields(stored); !credential) {
        return std::unexpected(std::move(credential.error()));
      }
      break;
    case CredentialShape::InstanceUrlToken: {
      auto url = stored.find("instance_url");
      if (url == stored.end() || !stored.contains("api_token")) return std::unexpected(refused("connection"));
      if (auto normalized = normalize_instance_url(url->second.view()); !normalized) {
        return std::unexpected(std::move(normalized.error()));
      }
      break;
    }
    case CredentialShape::ApiKey:
    case CredentialShape::BuiltIn:
      return std::unexpected(refused("provider takes no connection"));
  }
  return stored;
}

model::ModelResult<ConnectionFields> parse_credential_blob(std::string_view provider_id, std::string_view stored) {
  const ParsedBlob blob = read_blob(stored);
  const auto parts = blob.value ? blob_parts(*blob.value, {"v", "provider", "fields"}) : std::nullopt;
  if (!parts) return std::unexpected(refused("connection"));
  const auto version = version_of(*(*parts)[0]);
  const std::string* provider = (*parts)[1]->if_string();
  const json::Object* fields = (*parts)[2]->if_object();
  if (!version || provider == nullptr || fields == nullptr) return std::unexpected(refused("connection"));
  ConnectionFields out;
  for (const auto& [name, value] : *fields) {
    const std::string* text = value.if_string();
    if (text == nullptr) return std::unexpected(refused("connection"));
    out.insert_or_assign(name, SecretText(*text));
  }
  if (*version != 2 || *provider != provider_id) return std::unexpected(refused("connection"));
  return out;
}

model::ModelResult<ConnectionFields> load_connection_fields(std::string_view provider_id, std::string_view stored,
                                                            const ProviderDirectory& directory) {
  auto parsed = parse_credential_blob(provider_id, stored);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  std::vector<ConnectionPair> pairs(parsed->begin(), parsed->end());
  return check_connection_fields(provider_id, pairs, ConnectionMode::Load, directory);
}

model::ModelResult<SecretText> required_connection_field(const ConnectionFields& fields, std::string_view name) {
  auto it = fields.find(name);
  if (it == fields.end()) return std::unexpected(refused("connection"));
  return it->second;
}

model::ModelResult<OAuthClientCredential> build_oauth_credential(std::string_view instance_url,
                                                                 std::string_view client_id,
                                                                 std::string_view client_secret) {
  const auto acceptable = [](std::string_view text) {
    return !blank(text) && text.size() <= kMaxConnectionValueBytes && !has_control(text);
  };
  auto url = normalize_instance_url(instance_url);
  if (!url || !acceptable(client_id) || !acceptable(client_secret) || client_id.find(':') != std::string_view::npos) {
    return std::unexpected(refused("oauth credential"));
  }
  return OAuthClientCredential{std::move(*url), SecretText(client_id), SecretText(client_secret)};
}

model::ModelResult<OAuthClientCredential> oauth_credential_from_fields(const ConnectionFields& fields) {
  auto url = required_connection_field(fields, "instance_url");
  if (!url) return std::unexpected(std::move(url.error()));
  auto id = required_connection_field(fields, "client_id");
  if (!id) return std::unexpected(std::move(id.error()));
  auto secret = required_connection_field(fields, "client_secret");
  if (!secret) return std::unexpected(std::move(secret.error()));
  return build_oauth_credential(url->view(), id->view(), secret->view());
}

model::ModelResult<OAuthClientCredential> parse_oauth_credential(std::string_view provider_id, std::string_view stored,
                                                                 const ProviderDirectory& directory) {
  if (auto fields = load_connection_fields(provider_id, stored, directory))
    return oauth_credential_from_fields(*fields);
  const ParsedBlob blob = read_blob(stored);
  const auto parts = blob.value ? blob_parts(*blob.value, {"v", "url", "key", "secret"}) : std::nullopt;
  if (!parts) return std::unexpected(refused("oauth credential"));
  const auto version = version_of(*(*parts)[0]);
  const std::string* url = (*parts)[1]->if_string();
  const std::string* key = (*parts)[2]->if_string();
  const std::string* secret = (*parts)[3]->if_string();
  if (version != 1 || url == nullptr || key == nullptr || secret == nullptr) {
    return std::unexpected(refused("oauth credential"));
  }
  return build_oauth_credential(*url, *key, *secret);
}

model::ModelResult<SecretText> verify_provider_connection(std::string_view provider_id,
                                                          const std::vector<ConnectionPair>& pairs,
                                                          const ProviderDirectory& directory) {
  auto fields = check_connection_fields(provider_id, pairs, ConnectionMode::Entry, directory);
  if (!fields) return std::unexpected(std::move(fields.error()));
  return write_blob(provider_id, *fields);
}

model::ModelResult<SecretText> normalize_stored_connection(std::string_view provider_id, std::string_view stored,
                                                           const ProviderDirectory& directory) {
  const CatalogProvider* provider = directory.find_provider(provider_id);
  if (provider == nullptr) return std::unexpected(refused("provider takes no connection"));
  switch (provider->credential_shape) {
    case CredentialShape::InstanceUrlToken: {
      auto hooks = directory.hooks_for(provider_id);
      if (!hooks) return std::unexpected(refused("provider takes no connection"));
      return hooks->instance_connection(stored);
    }
    case CredentialShape::InstanceUrlKeySecret: {
      auto credential = parse_oauth_credential(provider_id, stored, directory);
      if (!credential) return std::unexpected(std::move(credential.error()));
      return verify_provider_connection(provider_id,
                                        {{"instance_url", SecretText(credential->instance_url)},
                                         {"client_id", std::move(credential->client_id)},
                                         {"client_secret", std::move(credential->client_secret)}},
                                        directory);
    }
    case CredentialShape::Fields: {
      auto fields = load_connection_fields(provider_id, stored, directory);
      if (!fields) return std::unexpected(std::move(fields.error()));
      return verify_provider_connection(provider_id, std::vector<ConnectionPair>(fields->begin(), fields->end()),
                                        directory);
    }
    case CredentialShape::ApiKey:
    case CredentialShape::BuiltIn:
      break;
  }
  return std::unexpected(refused("provider takes no connection"));
}

}  // namespace korvell::connector_kit
