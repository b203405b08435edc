#include "connector_kit/served_providers.hpp"

#include <algorithm>

namespace korvell::connector_kit {

namespace {

constexpr std::size_t kMaxServedIdChars = 64;
constexpr std::size_t kMaxServedTextBytes = 4096;
constexpr std::size_t kMaxServedListEntries = 64;

model::ModelError list_refused() { return model::ModelError::invalid_value("served providers"); }

bool served_id(const std::string& id) {
  return !id.empty() && id.size() <= kMaxServedIdChars && std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
}
bool text_within(const std::string& text) { return text.size() <= kMaxServedTextBytes; }
bool named_text(const std::string& text) { return !text.empty() && text_within(text); }
bool optional_within(const std::optional<std::string>& text) { return !text || text_within(*text); }
bool list_within(const std::vector<std::string>& list) {
  return list.size() <= kMaxServedListEntries && std::all_of(list.begin(), list.end(), text_within);
}

bool field_acceptable(const ServedConnectionField& field) {
  return served_id(field.name) && text_within(field.label) && text_within(field.help) &&
         list_within(field.allowed_hosts) && (field.kind == "url" || field.kind == "secret" || field.kind == "text");
}

bool method_acceptable(const ServedMethod& method) {
  return served_id(method.id) && text_within(method.label) && text_within(method.description) &&
         text_within(method.agent_description) && optional_within(method.result_path) &&
         optional_within(method.example_input) && optional_within(method.logo_key) &&
         list_within(method.input_fields) && list_within(method.optional_input_fields) &&
         list_within(method.output_fields) && list_within(method.output_paths);
}

bool provider_acceptable(const ServedProvider& provider) {
  return served_id(provider.provider_id) && named_text(provider.name) && named_text(provider.category) &&
         named_text(provider.logo_key) && provider.connection_fields.size() <= kMaxServedListEntries &&
         std::all_of(provider.connection_fields.begin(), provider.connection_fields.end(), field_acceptable) &&
         !provider.methods.empty() && provider.methods.size() <= kMaxServedListEntries &&
         std::all_of(provider.methods.begin(), provider.methods.end(), method_acceptable);
}

ConnectionFieldKind field_kind(const std::string& kind) {
  if (kind == "url") return ConnectionFieldKind::Url;
  if (kind == "secret") return ConnectionFieldKind::Secret;
  return ConnectionFieldKind::Text;
}

}  // namespace

ConnectorCatalog served_catalog(const std::vector<ServedProvider>& providers) {
  ConnectorCatalog catalog;
  for (const auto& served : providers) {
    CatalogProvider provider;
    provider.id = served.provider_id;
    provider.display_name = served.name;
    provider.category = served.category;
    provider.logo_key = served.logo_key;
    provider.auth_mode = served.auth_mode;
    provider.credential_shape = served.credential_shape;
    for (const auto& field : served.connection_fields) {
      provider.connection_fields.push_back(CatalogConnectionField{
          field_kind(field.kind), field.kind == "url" ? field.allowed_hosts : std::vector<std::string>{}, field.name,
          field.label, field.help, field.required});
    }
    for (const auto& served_method : served.methods) {
      CatalogMethod method;
      method.id = served_method.id;
      method.label = served_method.label;
      method.description = served_method.description;
      method.path = "/";
      method.output_fields = served_method.output_fields;
      method.output_paths = served_method.output_paths;
      method.result_path = served_method.result_path;
      method.example_input = served_method.example_input;
      method.logo_key = served_method.logo_key;
      method.kind = served_method.kind;
      method.pagination = served_method.pagination;
      method.verb = ProviderHttpMethod::Post;
      for (const auto& key : served_method.input_fields) {
        CatalogInput input;
        input.key = key;
        input.required = true;
        method.inputs.push_back(std::move(input));
      }
      for (const auto& key : served_method.optional_input_fields) {
        CatalogInput input;
        input.key = key;
        method.inputs.push_back(std::move(input));
      }
      provider.methods.push_back(std::move(method));
      catalog.actions.push_back(CatalogAction{served_method.max_results, served.provider_id, served_method.id,
                                              served_method.agent_description, served_method.action_class,
                                              served_method.idempotent, served_method.side_effect});
    }
    catalog.providers.push_back(std::move(provider));
  }
  catalog.hook_registry_builder = [] { return HookRegistry{}; };
  return catalog;
}

model::ModelResult<void> ProviderDirectory::install_served_providers(const std::vector<ServedProvider>& providers) {
  if (providers.empty()) return {};
  std::lock_guard lock(served_list_mutex_);
  if (served_list_) {
    if (*served_list_ == providers) return {};
    return std::unexpected(list_refused());
  }
  if (providers.size() > kMaxServedProviders) return std::unexpected(list_refused());
  if (const ConnectorCatalog* built = builtin()) {
    for (const auto& served : providers) {
      if (std::any_of(built->providers.begin(), built->providers.end(),
                      [&](const CatalogProvider& p) { return p.id == served.provider_id; })) {
        return std::unexpected(list_refused());
      }
    }
  }
  if (!std::all_of(providers.begin(), providers.end(), provider_acceptable)) {
    return std::unexpected(model::ModelError::invalid_value("served provider"));
  }
  auto catalog = std::make_shared<const ConnectorCatalog>(served_catalog(providers));
  if (auto installed = install_served(std::move(catalog)); !installed) return installed;
  served_list_ = std::make_shared<const std::vector<ServedProvider>>(providers);
  return {};
}

model::ModelResult<void> install_served_providers(const std::vector<ServedProvider>& providers) {
  return ProviderDirectory::process().install_served_providers(providers);
}

}  // namespace korvell::connector_kit
