#include "connector_kit/provider_summary.hpp"

#include <algorithm>

#include "platform/json/read.hpp"

namespace korvell::connector_kit {

namespace {

std::optional<platform::json::Value> parsed(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  auto value = platform::json::parse(*text);
  if (!value) return std::nullopt;
  return std::move(*value);
}

std::string summary_line(const std::string& description) {
  const auto stop = description.find(". ");
  return stop == std::string::npos ? description : description.substr(0, stop + 1);
}

std::string kind_text(MethodKind kind) {
  switch (kind) {
    case MethodKind::RowEnrich:
      return "enrich";
    case MethodKind::ListImport:
      return "search";
    case MethodKind::RowAction:
    case MethodKind::ProviderAction:
      return "actions";
  }
  return "enrich";
}

InputSummary input_summary(const CatalogInput& input, const InputSignature& signature) {
  InputSummary out;
  out.key = input.key;
  out.label = input_display_label(input);
  out.choices = input.choices;
  out.description = input.description;
  for (std::size_t i = 0; i < signature.one_of.size(); ++i) {
    const auto& group = signature.one_of[i];
    if (std::find(group.begin(), group.end(), input.key) != group.end()) out.one_of_groups.push_back(i);
  }
  if (const auto* picker = std::get_if<PickerOptions>(&input.options)) {
    out.depends_on = picker->depends_on;
    out.dynamic = true;
  }
  out.default_value = parsed(input.default_json);
  out.example = parsed(input.example_json);
  out.carried_texts = input.carried_texts;
  out.required = input.required;
  out.accepts_row_value = input.accepts_row_value;
  out.accepts_constant = input.accepts_constant;
  out.accepts_template = input.accepts_template;
  out.value_kind = input.value_kind;
  return out;
}

}  // namespace

ProviderSummary provider_summary(const ProviderDirectory& directory, const CatalogProvider& provider) {
  ProviderSummary out;
  out.provider_id = provider.id;
  out.display_name = provider.display_name;
  out.category = provider.category;
  out.logo_key = provider.logo_key;
  out.connection_fields = provider.connection_fields;
  out.auth_mode = provider.auth_mode;
  out.credential_shape = provider.credential_shape;
  out.credential_text = provider.credential_shape == CredentialShape::BuiltIn ? "built_in" : "credential";
  const auto hooks = directory.hooks_for(provider.id);
  const auto hooked_ids = hooks ? hooks->method_ids() : std::vector<std::string>{};
  for (const auto& method : provider.methods) {
    MethodSummary summary;
    summary.method_id = method.id;
    summary.label = method.label;
    summary.description = method.description;
    summary.summary_line = summary_line(method.description);
    summary.kind_text = directory.method_listed(provider.id, method.id) ? "tables" : kind_text(method.kind);
    if (const auto signature = directory.method_input_signature(provider.id, method.id)) {
      for (const auto& input : method.inputs) summary.inputs.push_back(input_summary(input, *signature));
    }
    for (const auto& input : method.inputs) {
      (input.required ? summary.required_keys : summary.optional_keys).push_back(input.key);
    }
    summary.output_fields = method.output_fields;
    summary.output_paths = method.output_paths;
    summary.example_input = method.example_input;
    summary.logo_key = method.logo_key;
    summary.unavailable = !directory.method_available(provider.id, method.id);
    summary.listing = directory.method_listing_state(provider.id, method.id);
    summary.kind = method.kind;
    summary.hooked = std::find(hooked_ids.begin(), hooked_ids.end(), method.id) != hooked_ids.end();
    out.methods.push_back(std::move(summary));
  }
  return out;
}

}  // namespace korvell::connector_kit
