#include "connectors/declaration/connection_checks.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include <fmt/format.h>

#include "platform/unicode/ascii_case.hpp"
#include "platform/unicode/properties.hpp"
#include "platform/unicode/trim.hpp"
#include "platform/unicode/utf8.hpp"

namespace korvell::connectors {

namespace {

constexpr std::size_t kMaxFieldsCredential = 4;
constexpr std::string_view kTokenSymbols = "!#$%&'*+-.^_`|~";
constexpr std::array<std::string_view, 10> kReservedHeaders = {"te",
                                                               "host",
                                                               "cookie",
                                                               "expect",
                                                               "upgrade",
                                                               "connection",
                                                               "content-type",
                                                               "content-length",
                                                               "transfer-encoding",
                                                               "proxy-authorization"};

bool is_blank(std::string_view text) { return platform::unicode::trim(text).empty(); }

std::string_view kind_name(ConnectionFieldKind kind) {
  switch (kind) {
    case ConnectionFieldKind::Text:
      return "text";
    case ConnectionFieldKind::Secret:
      return "secret";
    case ConnectionFieldKind::Url:
      return "url";
  }
  return "text";
}

// 1 to 32 bytes: a letter a-z, then a-z, 0-9 or "_".
bool is_field_name(std::string_view name) {
  if (name.empty() || name.size() > 32) return false;
  if (name.front() < 'a' || name.front() > 'z') return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; });
}

bool has_control(std::string_view text) {
  for (auto s : platform::unicode::Utf8Scalars(text)) {
    if (platform::unicode::is_control(s.value)) return true;
  }
  return false;
}

bool is_query_or_body_name(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
  });
}

bool placement_name_accepted(const connector_kit::FieldPlacement& p) {
  const std::string_view name = placement_name(p);
  switch (place_of(p)) {
    case PlacementPlace::Header:
      if (!is_header_token(name) || has_control(std::get<connector_kit::FieldInHeader>(p).prefix)) return false;
      return platform::unicode::ascii_lower(name) == "authorization" || !is_reserved_header(name);
    case PlacementPlace::Query:
    case PlacementPlace::Body:
      return is_query_or_body_name(name);
    case PlacementPlace::Path:
      return is_field_name(name);
    case PlacementPlace::Basic:
      return true;
  }
  return false;
}

std::string_view place_word(PlacementPlace place) {
  switch (place) {
    case PlacementPlace::Header:
    case PlacementPlace::Basic:
      return "header";
    case PlacementPlace::Query:
      return "query";
    case PlacementPlace::Body:
      return "body";
    case PlacementPlace::Path:
      return "path";
  }
  return "header";
}

struct RequiredField {
  std::string_view name;
  std::optional<ConnectionFieldKind> kind;
};

}  // namespace

PlacementPlace place_of(const connector_kit::FieldPlacement& placement) {
  return static_cast<PlacementPlace>(placement.index());
}

std::string_view placement_name(const connector_kit::FieldPlacement& placement) {
  struct Name {
    std::string_view operator()(const connector_kit::FieldInHeader& p) const { return p.name; }
    std::string_view operator()(const connector_kit::FieldInQuery& p) const { return p.name; }
    std::string_view operator()(const connector_kit::FieldInBody& p) const { return p.member; }
    std::string_view operator()(const connector_kit::FieldInPath& p) const { return p.placeholder; }
    std::string_view operator()(const connector_kit::FieldsAsBasic&) const { return {}; }
  };
  return std::visit(Name{}, placement);
}

std::span<const connector_kit::FieldPlacement> field_placements(const ProviderAuth& auth) {
  if (const auto* fields = std::get_if<connector_kit::FieldsAuth>(&auth)) return fields->placements;
  return {};
}

bool is_fields_auth(const ProviderAuth& auth) { return std::holds_alternative<connector_kit::FieldsAuth>(auth); }

bool is_header_token(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || kTokenSymbols.find(c) != std::string_view::npos;
  });
}

bool is_reserved_header(std::string_view name) {
  const std::string lower = platform::unicode::ascii_lower(name);
  if (lower.starts_with("x-forwarded-")) return true;
  return lower == "authorization" ||
         std::find(kReservedHeaders.begin(), kReservedHeaders.end(), lower) != kReservedHeaders.end();
}

Checked<CheckedConnection> check_connection_fields(std::optional<CredentialKind> credential,
                                                   std::vector<ConnectionFile> entries) {
  const CredentialKind kind = credential.value_or(CredentialKind::ApiKey);
  if (kind == CredentialKind::ApiKey) {
    if (!entries.empty()) {
      return std::unexpected(problem_at("/connection", "only an instance URL credential declares a connection"));
    }
    return CheckedConnection{kind, {}};
  }

  std::vector<CatalogConnectionField> fields;
  fields.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    ConnectionFile& entry = entries[i];
    const std::string place = child_pointer("/connection", i);
    if (is_blank(entry.name) || is_blank(entry.label)) {
      return std::unexpected(problem_at(place, "a field has a name and a label"));
    }
    const bool repeated = std::any_of(fields.begin(), fields.end(),
                                      [&](const CatalogConnectionField& f) { return f.name == entry.name; });
    if (repeated) {
      return std::unexpected(
          problem_at(child_pointer(place, "name"), fmt::format("`{}` is declared twice", entry.name)));
    }
    CatalogConnectionField field;
    field.kind = entry.kind.kind;
    field.allowed_hosts = std::move(entry.kind.hosts);
    field.name = std::move(entry.name);
    field.label = std::move(entry.label);
    field.help = std::move(entry.help);
    field.required = entry.required;
    fields.push_back(std::move(field));
  }

  if (kind == CredentialKind::InstanceUrlToken || kind == CredentialKind::InstanceUrlKeySecret) {
    std::vector<RequiredField> wanted = {{"instance_url", ConnectionFieldKind::Url}};
    if (kind == CredentialKind::InstanceUrlToken) {
      wanted.push_back({"api_token", ConnectionFieldKind::Secret});
    } else {
      wanted.push_back({"client_id", std::nullopt});
      wanted.push_back({"client_secret", ConnectionFieldKind::Secret});
    }
    for (const RequiredField& w : wanted) {
      const bool answered = std::any_of(fields.begin(), fields.end(), [&](const CatalogConnectionField& f) {
        return f.name == w.name && f.required && (!w.kind || f.kind == *w.kind);
      });
      if (!answered) {
        const std::string suffix = w.kind ? fmt::format(" of kind {}", kind_name(*w.kind)) : std::string();
        return std::unexpected(problem_at(
            "/connection", fmt::format("`{}` needs a required `{}` field{}", word_of(kind), w.name, suffix)));
      }
    }
    return CheckedConnection{kind, std::move(fields)};
  }

  // A fields credential.
  if (fields.size() > kMaxFieldsCredential) {
    return std::unexpected(problem_at("/connection", fmt::format("at most {} fields", kMaxFieldsCredential)));
  }
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::string place = child_pointer("/connection", i);
    if (!is_field_name(fields[i].name)) {
      return std::unexpected(problem_at(child_pointer(place, "name"),
                                        "lowercase letters, digits and `_`, starting with a letter, at most 32"));
    }
    if (fields[i].kind == ConnectionFieldKind::Url) {
      return std::unexpected(problem_at(child_pointer(place, "kind"),
                                        "a fields credential holds text and secrets; a URL is an instance credential"));
    }
  }
  const bool has_secret = std::any_of(fields.begin(), fields.end(), [](const CatalogConnectionField& f) {
    return f.kind == ConnectionFieldKind::Secret;
  });
  if (!has_secret) return std::unexpected(problem_at("/connection", "a fields credential holds at least one secret"));
  return CheckedConnection{kind, std::move(fields)};
}

Checked<ProviderAuth> read_auth(const json::Value& value) {
  auto auth = read_auth_file(value, kDocument);
  if (!auth) return std::unexpected(reader_problem("/auth", auth.error()));
  return std::move(*auth);
}

Checked<ProviderAuth> check_auth(ProviderAuth auth, CredentialKind credential,
                                 const std::vector<CatalogConnectionField>& fields, std::string_view provider) {
  auto* fields_auth = std::get_if<connector_kit::FieldsAuth>(&auth);
  if ((fields_auth != nullptr) != (credential == CredentialKind::Fields)) {
    return std::unexpected(problem_at("/auth", "`fields` auth goes with a `fields` credential, and only with it"));
  }
  if (fields_auth == nullptr) return auth;
  auto placements = check_auth_placements(std::move(fields_auth->placements), fields);
  if (!placements) return std::unexpected(std::move(placements.error()));
  fields_auth->placements = std::move(*placements);
  fields_auth->provider_id = std::string(provider);
  return auth;
}

Checked<std::vector<connector_kit::FieldPlacement>> check_auth_placements(
    std::vector<connector_kit::FieldPlacement> placements, const std::vector<CatalogConnectionField>& fields) {
  if (placements.empty()) return std::unexpected(problem_at("/auth/fields", "says where each connection field goes"));
  std::vector<std::pair<std::string_view, std::string>> targets;
  std::vector<std::string> named;
  for (std::size_t i = 0; i < placements.size(); ++i) {
    const connector_kit::FieldPlacement& p = placements[i];
    const PlacementPlace in = place_of(p);
    const std::string place = child_pointer("/auth/fields", i);
    if (!placement_name_accepted(p)) {
      return std::unexpected(problem_at(child_pointer(place, "name"), "not a name this place accepts"));
    }
    std::pair<std::string_view, std::string> target{place_word(in), std::string(placement_name(p))};
    if (in == PlacementPlace::Header) target.second = platform::unicode::ascii_lower(target.second);
    if (in == PlacementPlace::Basic) target.second = "authorization";
    if (std::find(targets.begin(), targets.end(), target) != targets.end()) {
      return std::unexpected(
          problem_at(place, fmt::format("two placements write {} `{}`", target.first, target.second)));
    }
    targets.push_back(std::move(target));

    std::vector<std::string_view> names;
    if (const auto* basic = std::get_if<connector_kit::FieldsAsBasic>(&p)) {
      names = {basic->user_field, basic->password_field};
    } else {
      names = {std::visit(
          [](const auto& placed) -> std::string_view {
            if constexpr (requires { placed.field; }) {
              return placed.field;
            } else {
              return {};
            }
          },
          p)};
    }
    for (std::string_view name : names) {
      auto field =
          std::find_if(fields.begin(), fields.end(), [&](const CatalogConnectionField& f) { return f.name == name; });
      if (field == fields.end()) {
        return std::unexpected(problem_at(place, fmt::format("`{}` is not a connection field", name)));
      }
      if (std::find(named.begin(), named.end(), name) != named.end()) {
        return std::unexpected(problem_at(place, fmt::format("`{}` is placed twice", name)));
      }
      if (in == PlacementPlace::Path && field->kind == ConnectionFieldKind::Secret) {
        return std::unexpected(problem_at(place, "a secret never goes in a URL path"));
      }
      named.emplace_back(name);
    }
  }
  for (std::size_t j = 0; j < fields.size(); ++j) {
    if (std::find(named.begin(), named.end(), fields[j].name) == named.end()) {
      return std::unexpected(
          problem_at(child_pointer("/connection", j), fmt::format("`{}` is never sent", fields[j].name)));
    }
  }
  return placements;
}

}  // namespace korvell::connectors
