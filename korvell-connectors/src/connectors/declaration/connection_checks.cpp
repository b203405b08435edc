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

std::string_view kind_name(ConnectionKind::Tag tag) {
  switch (tag) {
    case ConnectionKind::Tag::Text:
      return "text";
    case ConnectionKind::Tag::Secret:
      return "secret";
    case ConnectionKind::Tag::Url:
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

bool placement_name_accepted(const AuthPlacement& p) {
  switch (p.in) {
    case AuthPlacement::Place::Header:
      if (!is_header_token(p.name) || has_control(p.prefix)) return false;
      return platform::unicode::ascii_lower(p.name) == "authorization" || !is_reserved_header(p.name);
    case AuthPlacement::Place::Query:
    case AuthPlacement::Place::Body:
      return is_query_or_body_name(p.name);
    case AuthPlacement::Place::Path:
      return is_field_name(p.name);
    case AuthPlacement::Place::Basic:
      return true;
  }
  return false;
}

std::string_view place_word(AuthPlacement::Place place) {
  switch (place) {
    case AuthPlacement::Place::Header:
    case AuthPlacement::Place::Basic:
      return "header";
    case AuthPlacement::Place::Query:
      return "query";
    case AuthPlacement::Place::Body:
      return "body";
    case AuthPlacement::Place::Path:
      return "path";
  }
  return "header";
}

struct RequiredField {
  std::string_view name;
  std::optional<ConnectionKind::Tag> kind;
};

}  // namespace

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

  std::vector<ConnectionField> fields;
  fields.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    ConnectionFile& entry = entries[i];
    const std::string place = child_pointer("/connection", i);
    if (is_blank(entry.name) || is_blank(entry.label)) {
      return std::unexpected(problem_at(place, "a field has a name and a label"));
    }
    const bool repeated =
        std::any_of(fields.begin(), fields.end(), [&](const ConnectionField& f) { return f.name == entry.name; });
    if (repeated) {
      return std::unexpected(
          problem_at(child_pointer(place, "name"), fmt::format("`{}` is declared twice", entry.name)));
    }
    fields.push_back(ConnectionField{std::move(entry.name), std::move(entry.label), std::move(entry.kind),
                                     entry.required, std::move(entry.help)});
  }

  if (kind == CredentialKind::InstanceUrlToken || kind == CredentialKind::InstanceUrlKeySecret) {
    std::vector<RequiredField> wanted = {{"instance_url", ConnectionKind::Tag::Url}};
    if (kind == CredentialKind::InstanceUrlToken) {
      wanted.push_back({"api_token", ConnectionKind::Tag::Secret});
    } else {
      wanted.push_back({"client_id", std::nullopt});
      wanted.push_back({"client_secret", ConnectionKind::Tag::Secret});
    }
    for (const RequiredField& w : wanted) {
      const bool answered = std::any_of(fields.begin(), fields.end(), [&](const ConnectionField& f) {
        return f.name == w.name && f.required && (!w.kind || f.kind.tag == *w.kind);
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
    if (fields[i].kind.tag == ConnectionKind::Tag::Url) {
      return std::unexpected(problem_at(child_pointer(place, "kind"),
                                        "a fields credential holds text and secrets; a URL is an instance credential"));
    }
  }
  const bool has_secret = std::any_of(
      fields.begin(), fields.end(), [](const ConnectionField& f) { return f.kind.tag == ConnectionKind::Tag::Secret; });
  if (!has_secret) return std::unexpected(problem_at("/connection", "a fields credential holds at least one secret"));
  return CheckedConnection{kind, std::move(fields)};
}

Checked<DeclaredAuth> read_auth(const json::Value& value) {
  auto auth = read_auth_file(value, kDocument);
  if (!auth) return std::unexpected(reader_problem("/auth", auth.error()));
  return std::move(*auth);
}

Checked<DeclaredAuth> check_auth(DeclaredAuth auth, CredentialKind credential,
                                 const std::vector<ConnectionField>& fields) {
  const bool fields_auth = auth.form == DeclaredAuth::Form::Fields;
  if (fields_auth != (credential == CredentialKind::Fields)) {
    return std::unexpected(problem_at("/auth", "`fields` auth goes with a `fields` credential, and only with it"));
  }
  if (!fields_auth) return auth;
  auto placements = check_auth_placements(std::move(auth.placements), fields);
  if (!placements) return std::unexpected(std::move(placements.error()));
  auth.placements = std::move(*placements);
  return auth;
}

Checked<std::vector<AuthPlacement>> check_auth_placements(std::vector<AuthPlacement> placements,
                                                          const std::vector<ConnectionField>& fields) {
  if (placements.empty()) return std::unexpected(problem_at("/auth/fields", "says where each connection field goes"));
  std::vector<std::pair<std::string_view, std::string>> targets;
  std::vector<std::string> named;
  for (std::size_t i = 0; i < placements.size(); ++i) {
    const AuthPlacement& p = placements[i];
    const std::string place = child_pointer("/auth/fields", i);
    if (!placement_name_accepted(p)) {
      return std::unexpected(problem_at(child_pointer(place, "name"), "not a name this place accepts"));
    }
    std::pair<std::string_view, std::string> target{place_word(p.in), p.name};
    if (p.in == AuthPlacement::Place::Header) target.second = platform::unicode::ascii_lower(p.name);
    if (p.in == AuthPlacement::Place::Basic) target.second = "authorization";
    if (std::find(targets.begin(), targets.end(), target) != targets.end()) {
      return std::unexpected(
          problem_at(place, fmt::format("two placements write {} `{}`", target.first, target.second)));
    }
    targets.push_back(std::move(target));

    std::vector<std::string_view> names;
    if (p.in == AuthPlacement::Place::Basic) {
      names = {p.username, p.password};
    } else {
      names = {p.field};
    }
    for (std::string_view name : names) {
      auto field = std::find_if(fields.begin(), fields.end(), [&](const ConnectionField& f) { return f.name == name; });
      if (field == fields.end()) {
        return std::unexpected(problem_at(place, fmt::format("`{}` is not a connection field", name)));
      }
      if (std::find(named.begin(), named.end(), name) != named.end()) {
        return std::unexpected(problem_at(place, fmt::format("`{}` is placed twice", name)));
      }
      if (p.in == AuthPlacement::Place::Path && field->kind.tag == ConnectionKind::Tag::Secret) {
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
