// The provider catalogue: the directory of every provider the application
// can call. Two slots, each set at most once per process: the built-in
// catalogue (the declared connectors and the application's own providers,
// installed at start-up) and the served catalogue (definitions the cloud
// serves to a signed-in workspace). Once both are set, look-ups search the
// merged list: the built-in providers in order, each replaced by a served
// namesake, the other served providers before the last built-in entry (the
// "custom_http" provider), which stays last. Before the built-in slot is set
// every look-up answers as for an unknown provider. Identifiers are compared
// byte for byte. After installation every read is lock-free; the merged list
// and the hook registries are built once, on first use.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "connector_kit/declared_connector.hpp"
#include "connector_kit/outcome_class.hpp"
#include "connector_kit/provider_auth.hpp"
#include "connector_kit/request_timeout.hpp"
#include "model/model_error.hpp"

namespace korvell::connector_kit {

inline constexpr std::string_view kCustomHttpProviderId = "custom_http";
inline constexpr std::string_view kOwnProviderId = "korvell";
inline constexpr std::string_view kCustomHttpMethodId = "request";

enum class AuthMode : std::uint8_t { ApiKey, OAuth };
enum class CredentialShape : std::uint8_t { ApiKey, InstanceUrlToken, InstanceUrlKeySecret, BuiltIn, Fields };
enum class MethodKind : std::uint8_t { RowEnrich, RowAction, ListImport, ProviderAction };
enum class ConnectionFieldKind : std::uint8_t { Text, Secret, Url };

// A provider's declared request budget.
struct RateLimit {
  std::uint32_t requests = 0;
  std::uint64_t window_ms = 0;
  bool operator==(const RateLimit&) const = default;
};

struct CatalogConnectionField {
  ConnectionFieldKind kind = ConnectionFieldKind::Text;
  std::vector<std::string> allowed_hosts;  // url fields: host patterns ("*.example.com"); empty allows all
  std::string name;
  std::string label;
  std::string help;
  bool required = false;
  bool operator==(const CatalogConnectionField&) const = default;
};

// How the enrichment runner reads a method's answer.
struct AnswerSettings {
  std::optional<OutcomeClass> success_class;
  std::optional<std::string> success_text;  // a template such as "Found {/count}"
  bool operator==(const AnswerSettings&) const = default;
};

// Where an input's options come from.
struct PickerOptions {
  std::string picker;                   // "korvell_table", "korvell_field", ...
  std::vector<std::string> depends_on;  // input keys
  bool operator==(const PickerOptions&) const = default;
};
struct ListedOptions {
  std::string type_name;  // the object list the options come from; may be empty
  bool operator==(const ListedOptions&) const = default;
};
using OptionsSource = std::variant<std::monostate, PickerOptions, ListedOptions>;

struct CatalogInput {
  OptionsSource options;
  std::string key;
  std::vector<std::string> choices;
  std::vector<CatalogInput> item_properties;  // the members of each item of a list input
  std::string description;
  std::optional<std::string> label;
  // Two texts carried for the window and the runner, not read here.
  std::array<std::optional<std::string>, 2> carried_texts;
  std::optional<std::string> example_json;
  std::optional<std::string> default_json;
  bool required = false;
  bool row_value = false;  // the input names a value of the row itself
  bool accepts_row_value = false;
  bool accepts_constant = false;
  bool accepts_template = false;
  std::uint8_t value_kind = 0;             // carried, interpreted by the input readers
  std::optional<std::string> format;       // "email_template" marks a provider-filled e-mail text
  std::optional<std::string> object_name;  // a listed object list of the provider ("campaigns")
  bool operator==(const CatalogInput&) const = default;
};

struct CatalogMethod {
  std::optional<ProviderAuth> auth;
  std::optional<RateLimit> rate_limit;
  AnswerSettings answer;
  std::string id;
  std::string label;
  std::string description;
  std::string path = "/";
  std::vector<CatalogInput> inputs;
  std::vector<std::vector<std::string>> one_of;  // groups of input keys, at least one group complete
  std::vector<std::string> output_fields;
  std::vector<std::string> output_paths;
  std::optional<std::string> result_path;
  std::optional<std::string> example_input;
  std::optional<std::string> logo_key;
  std::shared_ptr<const DeclaredResult> result;
  MethodKind kind = MethodKind::RowEnrich;
  Pagination pagination = Pagination::None;
  ProviderHttpMethod verb = ProviderHttpMethod::Post;
  bool operator==(const CatalogMethod&) const = default;
};

struct CatalogProvider {
  std::optional<std::uint64_t> request_timeout_ms;
  std::optional<RateLimit> rate_limit;
  std::optional<bool> long_running;
  std::string id;
  std::string display_name;
  std::string category;
  std::string logo_key;
  std::vector<CatalogConnectionField> connection_fields;
  std::vector<CatalogMethod> methods;
  AuthMode auth_mode = AuthMode::ApiKey;
  CredentialShape credential_shape = CredentialShape::ApiKey;
  bool operator==(const CatalogProvider&) const = default;
};

// The agent-facing classes of provider actions, codes 0 to 19.
enum class ActionClass : std::uint8_t {
  SearchPeople,
  SearchCompany,
  SearchWeb,
  SearchMaps,
  SearchReviews,
  SearchJobs,
  EnrichPerson,
  EnrichCompany,
  Signal,
  AiGenerate,
  AiExtract,
  AiResearch,
  WebScrape,
  CrmRead,
  CrmWrite,
  SequencerCampaign,
  SequencerLead,
  SequencerInbox,
  SequencerAdmin,
  Other,
};
enum class SideEffect : std::uint8_t { Read, Search, Write, Destructive };

// "search.people" ... "other"; and "read" ... "destructive".
std::string_view action_class_name(ActionClass c);
std::optional<ActionClass> parse_action_class(std::string_view name);
std::string_view side_effect_name(SideEffect s);
std::optional<SideEffect> parse_side_effect(std::string_view name);

struct CatalogAction {
  std::optional<std::uint32_t> max_results;
  std::string provider_id;
  std::string method_id;
  std::string agent_description;
  std::optional<ActionClass> action_class;
  bool idempotent = false;
  SideEffect side_effect = SideEffect::Read;
  bool operator==(const CatalogAction&) const = default;
};

struct InputKeyRename {
  std::string provider_id;
  std::string method_id;
  std::string old_key;
  std::string new_key;
  bool operator==(const InputKeyRename&) const = default;
};

// A readable object list of a provider (its campaigns, senders, tags...),
// read through one of its list methods. Only the provider id, the name and
// what the item reader needs are read by the kit; the rest is carried for
// the input option listing.
struct CatalogObjectList {
  std::string provider_id;
  std::string name;
  std::string list_method_id;
  std::string items_pointer;
  std::string key_pointer;      // into one item
  std::string label_pointer;    // into one item
  bool property_items = false;  // items describe fields
  bool operator==(const CatalogObjectList&) const = default;
};

// A sequencer provider's template syntax: variables the provider fills per
// recipient and text variation (spintax). Openers begin with "{", closers
// with "}".
struct SpintaxSyntax {
  std::string open;
  std::string close;
  char32_t separator = U'|';
  bool operator==(const SpintaxSyntax&) const = default;
};
struct TemplateSyntax {
  std::string variable_open;
  std::string variable_close;
  bool variable_upper = false;  // names may not hold lower-case letters
  std::optional<char32_t> fallback_separator;
  std::optional<SpintaxSyntax> spintax;
  bool operator==(const TemplateSyntax&) const = default;
};
struct SequencerProfile {
  std::string provider_id;
  std::optional<TemplateSyntax> template_syntax;
  bool operator==(const SequencerProfile&) const = default;
};

// (provider id, hooks) pairs, in any order.
using HookRegistry = std::vector<std::pair<std::string, std::shared_ptr<const DeclaredConnector>>>;

struct ConnectorCatalog {
  std::vector<CatalogProvider> providers;
  std::vector<CatalogAction> actions;
  std::vector<InputKeyRename> input_key_renames;
  // Called once, on the first hook look-up after installation.
  std::function<HookRegistry()> hook_registry_builder;
  // The (provider id, method id) pairs the catalogue lists explicitly.
  std::vector<std::pair<std::string, std::string>> method_pairs;
  std::vector<CatalogObjectList> object_lists;
  std::vector<SequencerProfile> sequencer_profiles;
};

struct InputSignature {
  std::vector<std::string> required;
  std::vector<std::string> optional;
  std::vector<std::vector<std::string>> one_of;
  bool operator==(const InputSignature&) const = default;
};

enum class ListingState { NotApplicable, Listed, NotListed };

// The merge rule of the two provider lists, on any entries that have an id:
// see the file comment. An empty built-in list gives the served list.
template <typename Entry, typename IdOf>
std::vector<Entry> merge_by_id(const std::vector<Entry>& builtin, const std::vector<Entry>& served, IdOf id_of) {
  if (builtin.empty()) return served;
  const auto served_namesake = [&](const Entry& entry) -> const Entry& {
    for (const Entry& candidate : served) {
      if (id_of(candidate) == id_of(entry)) return candidate;
    }
    return entry;
  };
  std::vector<Entry> out;
  for (std::size_t i = 0; i + 1 < builtin.size(); ++i) out.push_back(served_namesake(builtin[i]));
  for (const Entry& entry : served) {
    bool built_in = false;
    for (const Entry& known : builtin) built_in = built_in || id_of(known) == id_of(entry);
    if (!built_in) out.push_back(entry);
  }
  out.push_back(served_namesake(builtin.back()));
  return out;
}

std::vector<CatalogProvider> merge_served_providers(const std::vector<CatalogProvider>& builtin,
                                                    const std::vector<CatalogProvider>& served);

struct ServedProvider;

// The two slots and every look-up over them. The process has one directory
// (ProviderDirectory::process(), behind the free functions below); tests
// make their own.
class ProviderDirectory {
 public:
  ProviderDirectory();
  ~ProviderDirectory();
  ProviderDirectory(const ProviderDirectory&) = delete;
  ProviderDirectory& operator=(const ProviderDirectory&) = delete;

  static ProviderDirectory& process();

  // Fails with invalid "provider request timeout" when a provider's time-out
  // is above the limit, and with invalid "provider pack" when another
  // catalogue holds the slot (the same one again succeeds). Nothing is
  // installed on failure.
  model::ModelResult<void> install_builtin(std::shared_ptr<const ConnectorCatalog> catalog);
  // Also "provider pack" while no built-in catalogue is installed.
  model::ModelResult<void> install_served(std::shared_ptr<const ConnectorCatalog> catalog);
  // Checks served definitions and installs them as the served catalogue
  // (see served_providers.hpp).
  model::ModelResult<void> install_served_providers(const std::vector<ServedProvider>& providers);
  const ConnectorCatalog* builtin() const;
  const ConnectorCatalog* served() const;

  // The providers look-ups search, in order; empty before installation.
  const std::vector<const CatalogProvider*>& searched_providers() const;

  const CatalogProvider* find_provider(std::string_view provider_id) const;
  const CatalogMethod* find_method(std::string_view provider_id, std::string_view method_id) const;
  std::optional<InputSignature> method_input_signature(std::string_view provider_id, std::string_view method_id) const;
  std::optional<std::string> method_label(std::string_view provider_id, std::string_view method_id) const;
  bool method_listed(std::string_view provider_id, std::string_view method_id) const;
  bool method_available(std::string_view provider_id, std::string_view method_id) const;
  ListingState method_listing_state(std::string_view provider_id, std::string_view method_id) const;
  std::shared_ptr<const DeclaredConnector> hooks_for(std::string_view provider_id) const;
  bool is_hookless_provider(std::string_view provider_id) const;
  const AnswerSettings* method_answer_settings(std::string_view provider_id, std::string_view method_id) const;
  std::optional<MethodKind> own_provider_method_kind(std::string_view method_id) const;
  bool accepts_own_key(std::string_view provider_id) const;
  const CatalogAction* find_action(std::string_view provider_id, std::string_view method_id) const;
  // The display name; none for custom_http, unknown ids and before installation.
  std::optional<std::string> display_name(std::string_view provider_id) const;
  // Every (provider id, hooks) pair, a served pair replacing a built-in pair
  // of the same id and standing after the rest.
  HookRegistry all_hooks() const;

 private:
  struct Slot;
  std::unique_ptr<Slot> builtin_;
  std::unique_ptr<Slot> served_;
  mutable std::once_flag merged_once_;
  mutable std::vector<const CatalogProvider*> merged_;
  std::mutex served_list_mutex_;
  std::shared_ptr<const std::vector<ServedProvider>> served_list_;  // the first list accepted
};

// The label of an input: its own, or its key with "_" as spaces, "id", "ids",
// "url", "urls" and "linkedin" respelled and the first letter upper-cased
// ("linkedin_url" gives "LinkedIn URL").
std::string input_display_label(const CatalogInput& input);

// True when the flag is set; false when the list holds the provider; else none.
std::optional<bool> listed_provider_decision(std::string_view provider_id, bool flag,
                                             const std::optional<std::vector<std::string>>& providers);

// The process directory's operations under their own names.
model::ModelResult<void> install_builtin_catalog(std::shared_ptr<const ConnectorCatalog> catalog);
const CatalogProvider* find_catalog_provider(std::string_view provider_id);
const CatalogMethod* find_catalog_method(std::string_view provider_id, std::string_view method_id);
std::optional<InputSignature> method_input_signature(std::string_view provider_id, std::string_view method_id);
std::optional<std::string> catalog_method_label(std::string_view provider_id, std::string_view method_id);
bool catalog_method_listed(std::string_view provider_id, std::string_view method_id);
bool catalog_method_available(std::string_view provider_id, std::string_view method_id);
ListingState catalog_method_listing_state(std::string_view provider_id, std::string_view method_id);
std::shared_ptr<const DeclaredConnector> provider_hooks_for(std::string_view provider_id);
bool is_hookless_catalog_provider(std::string_view provider_id);
const AnswerSettings* method_answer_settings(std::string_view provider_id, std::string_view method_id);
std::optional<MethodKind> own_provider_method_kind(std::string_view method_id);
bool provider_accepts_own_key(std::string_view provider_id);
const CatalogAction* find_catalog_action(std::string_view provider_id, std::string_view method_id);
std::optional<std::string> provider_display_name(std::string_view provider_id);
HookRegistry all_provider_hooks();

}  // namespace korvell::connector_kit
