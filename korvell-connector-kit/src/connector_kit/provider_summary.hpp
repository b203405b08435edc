// The listing of one catalogue provider for the enrichment tools and the
// window's catalogue: identity and credential facts, and per method its texts,
// keys and flags, with one entry per input when its input signature exists.
// Rebuilt for every listing; it copies what it shows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "connector_kit/provider_catalog.hpp"
#include "platform/json/value.hpp"

namespace korvell::connector_kit {

struct InputSummary {
  std::string key;
  std::string label;
  std::vector<std::string> choices;
  std::string description;
  std::vector<std::size_t> one_of_groups;  // positions of the groups holding the key
  // Set only for inputs whose options come from a picker.
  std::optional<std::vector<std::string>> depends_on;
  bool dynamic = false;
  std::optional<platform::json::Value> default_value;  // none when absent or not JSON
  std::optional<platform::json::Value> example;
  std::array<std::optional<std::string>, 2> carried_texts;
  bool required = false;
  bool accepts_row_value = false;
  bool accepts_constant = false;
  bool accepts_template = false;
  std::uint8_t value_kind = 0;
};

struct MethodSummary {
  std::vector<InputSummary> inputs;  // empty without an input signature
  std::vector<std::string> required_keys;
  std::vector<std::string> optional_keys;
  std::string method_id;
  std::string label;
  std::string summary_line;  // the description up to its first ". ", full stop kept
  std::string description;
  std::string kind_text;  // "tables", "enrich", "actions" or "search"
  std::vector<std::string> output_fields;
  std::vector<std::string> output_paths;
  std::optional<std::string> example_input;
  std::optional<std::string> logo_key;
  bool unavailable = false;
  ListingState listing = ListingState::NotApplicable;
  MethodKind kind = MethodKind::RowEnrich;
  bool hooked = false;  // the provider's code names the method
};

struct ProviderSummary {
  std::vector<MethodSummary> methods;
  std::string provider_id;
  std::string display_name;
  std::string category;
  std::string logo_key;
  std::vector<CatalogConnectionField> connection_fields;
  AuthMode auth_mode = AuthMode::ApiKey;
  CredentialShape credential_shape = CredentialShape::ApiKey;
  std::string credential_text;  // "built_in" or "credential"
};

ProviderSummary provider_summary(const ProviderDirectory& directory, const CatalogProvider& provider);

}  // namespace korvell::connector_kit
