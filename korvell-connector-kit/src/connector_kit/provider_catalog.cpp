#include "connector_kit/provider_catalog.hpp"

#include <algorithm>

#include "model/enum_names.hpp"
#include "platform/unicode/case_mapping.hpp"
#include "platform/unicode/utf8.hpp"

namespace korvell::connector_kit {

namespace {

constexpr std::array<std::string_view, 20> kActionClassNames = {
    "search.people",      "search.company", "search.web",      "search.maps",     "search.reviews",
    "search.jobs",        "enrich.person",  "enrich.company",  "signal",          "ai.generate",
    "ai.extract",         "ai.research",    "web.scrape",      "crm.read",        "crm.write",
    "sequencer.campaign", "sequencer.lead", "sequencer.inbox", "sequencer.admin", "other"};
constexpr std::array<std::string_view, 4> kSideEffectNames = {"read", "search", "write", "destructive"};

bool listed_in(const ConnectorCatalog& catalog, std::string_view provider_id, std::string_view method_id) {
  return std::any_of(catalog.method_pairs.begin(), catalog.method_pairs.end(),
                     [&](const auto& pair) { return pair.first == provider_id && pair.second == method_id; });
}

}  // namespace

std::string_view action_class_name(ActionClass c) { return model::enum_name(kActionClassNames, c); }
std::optional<ActionClass> parse_action_class(std::string_view name) {
  return model::enum_from_name<ActionClass>(kActionClassNames, name);
}
std::string_view side_effect_name(SideEffect s) { return model::enum_name(kSideEffectNames, s); }
std::optional<SideEffect> parse_side_effect(std::string_view name) {
  return model::enum_from_name<SideEffect>(kSideEffectNames, name);
}

std::vector<CatalogProvider> merge_served_providers(const std::vector<CatalogProvider>& builtin,
                                                    const std::vector<CatalogProvider>& served) {
  return merge_by_id(builtin, served, [](const CatalogProvider& p) -> const std::string& { return p.id; });
}

// One slot: the catalogue is published once under `install_mutex` and read
// lock-free afterwards; its hook registry is built on first use.
struct ProviderDirectory::Slot {
  std::mutex install_mutex;
  std::shared_ptr<const ConnectorCatalog> owner;
  std::atomic<const ConnectorCatalog*> catalog{nullptr};
  std::once_flag registry_once;
  HookRegistry registry;  // sorted by provider id
  std::once_flag list_once;
  std::vector<const CatalogProvider*> list;  // the catalogue's providers

  const std::vector<const CatalogProvider*>& providers(const ConnectorCatalog& installed) {
    std::call_once(list_once, [&] {
      for (const auto& provider : installed.providers) list.push_back(&provider);
    });
    return list;
  }

  const HookRegistry& hooks(const ConnectorCatalog& installed) {
    std::call_once(registry_once, [&] {
      if (installed.hook_registry_builder) registry = installed.hook_registry_builder();
      std::stable_sort(registry.begin(), registry.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
    });
    return registry;
  }

  std::shared_ptr<const DeclaredConnector> find_hooks(std::string_view provider_id) {
    const ConnectorCatalog* installed = catalog.load(std::memory_order_acquire);
    if (installed == nullptr) return nullptr;
    const HookRegistry& sorted = hooks(*installed);
    auto it = std::lower_bound(sorted.begin(), sorted.end(), provider_id,
                               [](const auto& entry, std::string_view id) { return entry.first < id; });
    if (it == sorted.end() || it->first != provider_id) return nullptr;
    return it->second;
  }

  model::ModelResult<void> install(std::shared_ptr<const ConnectorCatalog> candidate) {
    if (!candidate) return std::unexpected(model::ModelError::invalid_value("provider pack"));
    for (const auto& provider : candidate->providers) {
      if (provider.request_timeout_ms && *provider.request_timeout_ms > kMaxProviderRequestTimeoutMs) {
        return std::unexpected(model::ModelError::invalid_value("provider request timeout"));
      }
    }
    std::lock_guard lock(install_mutex);
    if (owner) {
      if (owner == candidate) return {};
      return std::unexpected(model::ModelError::invalid_value("provider pack"));
    }
    owner = std::move(candidate);
    catalog.store(owner.get(), std::memory_order_release);
    return {};
  }
};

ProviderDirectory::ProviderDirectory() : builtin_(std::make_unique<Slot>()), served_(std::make_unique<Slot>()) {}
ProviderDirectory::~ProviderDirectory() = default;

ProviderDirectory& ProviderDirectory::process() {
  static ProviderDirectory directory;
  return directory;
}

model::ModelResult<void> ProviderDirectory::install_builtin(std::shared_ptr<const ConnectorCatalog> catalog) {
  return builtin_->install(std::move(catalog));
}

model::ModelResult<void> ProviderDirectory::install_served(std::shared_ptr<const ConnectorCatalog> catalog) {
  if (builtin() == nullptr) return std::unexpected(model::ModelError::invalid_value("provider pack"));
  return served_->install(std::move(catalog));
}

const ConnectorCatalog* ProviderDirectory::builtin() const { return builtin_->catalog.load(std::memory_order_acquire); }
const ConnectorCatalog* ProviderDirectory::served() const { return served_->catalog.load(std::memory_order_acquire); }

const std::vector<const CatalogProvider*>& ProviderDirectory::searched_providers() const {
  static const std::vector<const CatalogProvider*> kNone;
  const ConnectorCatalog* built = builtin();
  if (built == nullptr) return kNone;
  const ConnectorCatalog* serving = served();
  if (serving != nullptr && !built->providers.empty()) {
    std::call_once(merged_once_, [&] {
      merged_ = merge_by_id(builtin_->providers(*built), served_->providers(*serving),
                            [](const CatalogProvider* p) -> const std::string& { return p->id; });
    });
    return merged_;
  }
  return builtin_->providers(*built);
}

const CatalogProvider* ProviderDirectory::find_provider(std::string_view provider_id) const {
  for (const CatalogProvider* provider : searched_providers()) {
    if (provider->id == provider_id) return provider;
  }
  return nullptr;
}

const CatalogMethod* ProviderDirectory::find_method(std::string_view provider_id, std::string_view method_id) const {
  const CatalogProvider* provider = find_provider(provider_id);
  if (provider == nullptr) return nullptr;
  for (const auto& method : provider->methods) {
    if (method.id == method_id) return &method;
  }
  return nullptr;
}

bool ProviderDirectory::method_listed(std::string_view provider_id, std::string_view method_id) const {
  if (const ConnectorCatalog* built = builtin(); built != nullptr && listed_in(*built, provider_id, method_id)) {
    return true;
  }
  const ConnectorCatalog* serving = served();
  return serving != nullptr && listed_in(*serving, provider_id, method_id);
}

bool ProviderDirectory::method_available(std::string_view provider_id, std::string_view method_id) const {
  const CatalogProvider* provider = find_provider(provider_id);
  if (provider == nullptr || provider->credential_shape != CredentialShape::BuiltIn) return true;
  return method_listed(provider_id, method_id);
}

ListingState ProviderDirectory::method_listing_state(std::string_view provider_id, std::string_view method_id) const {
  const CatalogProvider* provider = find_provider(provider_id);
  if (provider == nullptr || provider->credential_shape != CredentialShape::BuiltIn) return ListingState::NotApplicable;
  return method_listed(provider_id, method_id) ? ListingState::Listed : ListingState::NotListed;
}

std::shared_ptr<const DeclaredConnector> ProviderDirectory::hooks_for(std::string_view provider_id) const {
  if (auto hooks = served_->find_hooks(provider_id)) return hooks;
  return builtin_->find_hooks(provider_id);
}

bool ProviderDirectory::is_hookless_provider(std::string_view provider_id) const {
  const ConnectorCatalog* built = builtin();
  if (built == nullptr) return false;
  if (std::any_of(built->providers.begin(), built->providers.end(),
                  [&](const CatalogProvider& p) { return p.id == provider_id; })) {
    return false;
  }
  return find_provider(provider_id) != nullptr && hooks_for(provider_id) == nullptr;
}

std::optional<InputSignature> ProviderDirectory::method_input_signature(std::string_view provider_id,
                                                                        std::string_view method_id) const {
  const CatalogMethod* method = find_method(provider_id, method_id);
  if (method == nullptr) return std::nullopt;
  auto hooks = hooks_for(provider_id);
  if (!method_listed(provider_id, method_id) && hooks) {
    const auto implemented = hooks->method_ids();
    if (std::find(implemented.begin(), implemented.end(), method_id) == implemented.end()) return std::nullopt;
  } else if (find_provider(provider_id)->credential_shape != CredentialShape::BuiltIn &&
             !is_hookless_provider(provider_id)) {
    return std::nullopt;
  }
  InputSignature signature;
  for (const auto& input : method->inputs)
    (input.required ? signature.required : signature.optional).push_back(input.key);
  signature.one_of = method->one_of;
  return signature;
}

std::optional<std::string> ProviderDirectory::method_label(std::string_view provider_id,
                                                           std::string_view method_id) const {
  const CatalogMethod* method = find_method(provider_id, method_id);
  if (method == nullptr) return std::nullopt;
  return method->label;
}

const AnswerSettings* ProviderDirectory::method_answer_settings(std::string_view provider_id,
                                                                std::string_view method_id) const {
  if (const CatalogMethod* method = find_method(provider_id, method_id)) return &method->answer;
  if (provider_id == kCustomHttpProviderId) {
    if (const CatalogMethod* request = find_method(provider_id, kCustomHttpMethodId)) return &request->answer;
  }
  return nullptr;
}

std::optional<MethodKind> ProviderDirectory::own_provider_method_kind(std::string_view method_id) const {
  const CatalogMethod* method = find_method(kOwnProviderId, method_id);
  if (method == nullptr) return std::nullopt;
  return method->kind;
}

bool ProviderDirectory::accepts_own_key(std::string_view provider_id) const {
  const CatalogProvider* provider = find_provider(provider_id);
  if (provider == nullptr || provider->auth_mode == AuthMode::OAuth || provider_id == kCustomHttpProviderId) {
    return false;
  }
  return provider->credential_shape != CredentialShape::BuiltIn;
}

const CatalogAction* ProviderDirectory::find_action(std::string_view provider_id, std::string_view method_id) const {
  for (const ConnectorCatalog* catalog : {served(), builtin()}) {
    if (catalog == nullptr) continue;
    for (const auto& action : catalog->actions) {
      if (action.provider_id == provider_id && action.method_id == method_id) return &action;
    }
  }
  return nullptr;
}

std::optional<std::string> ProviderDirectory::display_name(std::string_view provider_id) const {
  const CatalogProvider* provider = find_provider(provider_id);
  if (provider == nullptr || provider->id == kCustomHttpProviderId) return std::nullopt;
  return provider->display_name;
}

HookRegistry ProviderDirectory::all_hooks() const {
  const ConnectorCatalog* built = builtin();
  if (built == nullptr) return {};
  HookRegistry pairs = built->hook_registry_builder ? built->hook_registry_builder() : HookRegistry{};
  const ConnectorCatalog* serving = served();
  if (serving == nullptr) return pairs;
  HookRegistry served_pairs = serving->hook_registry_builder ? serving->hook_registry_builder() : HookRegistry{};
  std::erase_if(pairs, [&](const auto& pair) {
    return std::any_of(served_pairs.begin(), served_pairs.end(), [&](const auto& s) { return s.first == pair.first; });
  });
  for (auto& pair : served_pairs) pairs.push_back(std::move(pair));
  return pairs;
}

std::string input_display_label(const CatalogInput& input) {
  if (input.label) return *input.label;
  std::string out;
  std::size_t start = 0;
  bool first = true;
  while (true) {
    const std::size_t end = input.key.find('_', start);
    std::string piece = input.key.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (piece == "id") piece = "ID";
    if (piece == "ids") piece = "IDs";
    if (piece == "url") piece = "URL";
    if (piece == "urls") piece = "URLs";
    if (piece == "linkedin") piece = "LinkedIn";
    if (first && !piece.empty()) {
      const auto head = platform::unicode::decode_at(piece, 0);
      piece = platform::unicode::to_upper(piece.substr(0, head.length)) + piece.substr(head.length);
    }
    if (!first) out.push_back(' ');
    out += piece;
    first = false;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

std::optional<bool> listed_provider_decision(std::string_view provider_id, bool flag,
                                             const std::optional<std::vector<std::string>>& providers) {
  if (flag) return true;
  if (providers && std::find(providers->begin(), providers->end(), provider_id) != providers->end()) return false;
  return std::nullopt;
}

model::ModelResult<void> install_builtin_catalog(std::shared_ptr<const ConnectorCatalog> catalog) {
  return ProviderDirectory::process().install_builtin(std::move(catalog));
}
const CatalogProvider* find_catalog_provider(std::string_view provider_id) {
  return ProviderDirectory::process().find_provider(provider_id);
}
const CatalogMethod* find_catalog_method(std::string_view provider_id, std::string_view method_id) {
  return ProviderDirectory::process().find_method(provider_id, method_id);
}
std::optional<InputSignature> method_input_signature(std::string_view provider_id, std::string_view method_id) {
  return ProviderDirectory::process().method_input_signature(provider_id, method_id);
}
std::optional<std::string> catalog_method_label(std::string_view provider_id, std::string_view method_id) {
  return ProviderDirectory::process().method_label(provider_id, method_id);
}
bool catalog_method_listed(std::string_view provider_id, std::string_view method_id) {
  return ProviderDirectory::process().method_listed(provider_id, method_id);
}
bool catalog_method_available(std::string_view provider_id, std::string_view method_id) {
  return ProviderDirectory::process().method_available(provider_id, method_id);
}
ListingState catalog_method_listing_state(std::string_view provider_id, std::string_view method_id) {
  return ProviderDirectory::process().method_listing_state(provider_id, method_id);
}
std::shared_ptr<const DeclaredConnector> provider_hooks_for(std::string_view provider_id) {
  return ProviderDirectory::process().hooks_for(provider_id);
}
bool is_hookless_catalog_provider(std::string_view provider_id) {
  return ProviderDirectory::process().is_hookless_provider(provider_id);
}
const AnswerSettings* method_answer_settings(std::string_view provider_id, std::string_view method_id) {
  return ProviderDirectory::process().method_answer_settings(provider_id, method_id);
}
std::optional<MethodKind> own_provider_method_kind(std::string_view method_id) {
  return ProviderDirectory::process().own_provider_method_kind(method_id);
}
bool provider_accepts_own_key(std::string_view provider_id) {
  return ProviderDirectory::process().accepts_own_key(provider_id);
}
const CatalogAction* find_catalog_action(std::string_view provider_id, std::string_view method_id) {
  return ProviderDirectory::process().find_action(provider_id, method_id);
}
std::optional<std::string> provider_display_name(std::string_view provider_id) {
  return ProviderDirectory::process().display_name(provider_id);
}
HookRegistry all_provider_hooks() { return ProviderDirectory::process().all_hooks(); }

}  // namespace korvell::connector_kit
