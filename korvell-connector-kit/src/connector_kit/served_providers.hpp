// Provider definitions that the cloud serves to a signed-in workspace, and
// their installation as the served catalogue: checked, turned into catalogue
// records without code hooks, and installed once per process. The first list
// accepted stays in force: the same list again is accepted without work, a
// different one is refused and changes nothing.
//
// Limits: at most 16 providers, none with a built-in provider's id; ids
// ("providerId", a field's "name", a method's "id") are 1 to 64 characters of
// a-z, 0-9 and "_"; "name", "category" and "logoKey" 1 to 4096 bytes; other
// texts at most 4096 bytes; at most 64 connection fields (kind "url",
// "secret" or "text", at most 64 allowed hosts); 1 to 64 methods, each list of
// field names at most 64 entries.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "connector_kit/provider_catalog.hpp"
#include "model/model_error.hpp"

namespace korvell::connector_kit {

inline constexpr std::size_t kMaxServedProviders = 16;

struct ServedConnectionField {
  std::string name;
  std::string label;
  std::string kind;  // "url", "secret" or "text"
  std::string help;
  bool required = false;
  std::vector<std::string> allowed_hosts;
  bool operator==(const ServedConnectionField&) const = default;
};

struct ServedMethod {
  std::string id;
  std::string label;
  std::string description;
  std::string agent_description;
  MethodKind kind = MethodKind::RowEnrich;
  Pagination pagination = Pagination::None;
  std::optional<ActionClass> action_class;
  SideEffect side_effect = SideEffect::Read;
  bool idempotent = false;
  std::optional<std::uint32_t> max_results;
  std::vector<std::string> input_fields;
  std::vector<std::string> optional_input_fields;
  std::vector<std::string> output_fields;
  std::vector<std::string> output_paths;
  std::optional<std::string> result_path;
  std::optional<std::string> example_input;
  std::optional<std::string> logo_key;
  bool operator==(const ServedMethod&) const = default;
};

struct ServedProvider {
  std::string provider_id;
  std::string name;
  std::string category;
  std::string logo_key;
  AuthMode auth_mode = AuthMode::ApiKey;
  CredentialShape credential_shape = CredentialShape::ApiKey;
  std::vector<ServedConnectionField> connection_fields;
  std::vector<ServedMethod> methods;
  bool operator==(const ServedProvider&) const = default;
};

// The catalogue records of checked definitions: no time-outs, no hooks, POST
// methods with the path "/", required inputs before optional ones.
ConnectorCatalog served_catalog(const std::vector<ServedProvider>& providers);

// Into the process directory. Refusals: invalid "served providers" (count,
// a built-in id, or a list other than the installed one), "served provider"
// (a field check), "provider pack" (no built-in catalogue, or the slot taken),
// "provider request timeout".
model::ModelResult<void> install_served_providers(const std::vector<ServedProvider>& providers);

}  // namespace korvell::connector_kit
