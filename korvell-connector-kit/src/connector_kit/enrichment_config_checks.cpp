#include "connector_kit/enrichment_config_checks.hpp"

#include <algorithm>
#include <set>

#include "connector_kit/input_type.hpp"
#include "connector_kit/provider_catalog.hpp"
#include "connector_kit/table_methods/table_methods.hpp"
#include "formula/enrichment_checks.hpp"
#include "formula/field_names.hpp"
#include "model/identifier.hpp"
#include "model/new_id.hpp"
#include "model/output_schema.hpp"
#include "model/validation/secret_detection.hpp"
#include "platform/json/read.hpp"
#include "platform/json/write.hpp"
#include "platform/unicode/trim.hpp"
#include "platform/unicode/utf8.hpp"

namespace korvell::connector_kit {

namespace {

using model::InputBinding;
using platform::json::Value;

constexpr std::string_view kPathArrow = " \u2192 ";
constexpr std::string_view kSchemaKey = "schema";

std::unexpected<model::ModelError> refuse(std::string_view label) {
  return std::unexpected(model::ModelError::invalid_value(std::string(label)));
}

std::string trimmed(std::string_view text) { return std::string(platform::unicode::trim(text)); }

model::ModelResult<std::string> resolve_reference_name(std::span<const model::FieldDef> fields, std::string_view name) {
  auto field = formula::resolve_formula_field_name(fields, name);
  if (!field) return std::unexpected(model::ModelError::invalid_formula(field.error()));
  return (*field)->id;
}

// One template reference as "{id[rest][!]}".
model::ModelResult<std::string> rewrite_reference(std::span<const model::FieldDef> fields, std::string_view inner) {
  std::string text = trimmed(inner);
  const bool required = text.ends_with('!');
  if (required) text = trimmed(std::string_view(text).substr(0, text.size() - 1));
  std::string id;
  std::string rest;
  if (const std::size_t arrow = text.find(kPathArrow); arrow != std::string::npos) {
    auto resolved = resolve_reference_name(fields, trimmed(std::string_view(text).substr(0, arrow)));
    if (!resolved) return std::unexpected(resolved.error());
    id = std::move(*resolved);
    rest = trimmed(std::string_view(text).substr(arrow + kPathArrow.size()));
  } else if (auto whole = resolve_reference_name(fields, text)) {
    id = std::move(*whole);
  } else {
    const std::size_t slash = text.find('/');
    if (slash == std::string::npos) return std::unexpected(whole.error());
    const std::string head = trimmed(std::string_view(text).substr(0, slash));
    if (head.empty()) return std::unexpected(whole.error());
    auto resolved = resolve_reference_name(fields, head);
    if (!resolved) return std::unexpected(resolved.error());
    id = std::move(*resolved);
    rest = "/" + text.substr(slash + 1);
  }
  return "{" + id + rest + (required ? "!" : "") + "}";
}

model::ModelResult<std::string> rewrite_template(std::span<const model::FieldDef> fields, std::string_view text) {
  auto references = model::parse_input_template(text);
  if (!references) return std::unexpected(references.error());
  std::string out;
  std::size_t at = 0;
  for (const auto& reference : *references) {
    out.append(text.substr(at, reference.start - at));
    auto rewritten = rewrite_reference(fields, reference.text);
    if (!rewritten) return std::unexpected(rewritten.error());
    out += *rewritten;
    at = reference.end;
  }
  out.append(text.substr(at));
  return out;
}

model::ModelResult<InputBinding> normalize_binding(std::span<const model::FieldDef> fields, InputBinding binding) {
  if (auto* field = std::get_if<InputBinding::Field>(&binding.kind)) {
    auto id = formula::resolve_field_by_name(fields, field->field_id);
    if (!id) return std::unexpected(id.error());
    field->field_id = std::move(*id);
  } else if (auto* path = std::get_if<InputBinding::JsonPath>(&binding.kind)) {
    auto id = formula::resolve_field_by_name(fields, path->field_id);
    if (!id) return std::unexpected(id.error());
    path->field_id = std::move(*id);
  } else if (auto* text = std::get_if<InputBinding::Template>(&binding.kind)) {
    auto rewritten = rewrite_template(fields, text->template_text);
    if (!rewritten) return std::unexpected(rewritten.error());
    text->template_text = std::move(*rewritten);
  }
  return binding;
}

// Keys renamed by the catalogue; where two land on one key, the entry whose
// old key sorts last stays.
model::ModelResult<model::InputMap> normalize_input_map(const model::EnrichmentConfig& config,
                                                        std::span<const model::FieldDef> fields) {
  const ConnectorCatalog* catalog = ProviderDirectory::process().builtin();
  model::InputMap out;
  for (const auto& [key, binding] : config.input_map) {
    if (catalog == nullptr) return refuse("provider pack");
    std::string new_key = key;
    for (const auto& rename : catalog->input_key_renames) {
      if (rename.provider_id == config.provider_id && rename.method_id == config.method_id && rename.old_key == key) {
        new_key = rename.new_key;
        break;
      }
    }
    auto normalized = normalize_binding(fields, binding);
    if (!normalized) return std::unexpected(normalized.error());
    out.insert_or_assign(std::move(new_key), std::move(*normalized));
  }
  return out;
}

bool has_literal_credential(const model::CustomHttpMethodConfig& custom) {
  return std::ranges::any_of(custom.bindings, [](const model::Binding& binding) {
    const auto* literal = std::get_if<model::BindingSource::Literal>(&binding.source.kind);
    return literal != nullptr &&
           (model::is_secret_key_name(binding.key) || model::json_contains_secret(literal->value));
  });
}

model::ModelResult<model::EnrichmentConfig> check_custom_http(model::EnrichmentConfig config,
                                                              const formula::FieldIdSet& field_ids) {
  if (!config.custom_http) return refuse("custom http config");
  if (config.method_id.empty() || config.custom_http->method_id.empty()) {
    auto id = model::new_prefixed_id("ch");
    if (!id) return std::unexpected(id.error());
    if (!model::is_valid_identifier(*id)) return refuse("method");
    config.method_id = std::move(*id);
  }
  config.custom_http->method_id = config.method_id;
  if (auto ok = require_catalog_method(kCustomHttpProviderId, kCustomHttpMethodId); !ok) {
    return std::unexpected(ok.error());
  }
  if (auto ok = formula::validate_enrichment_config(config, field_ids, {}); !ok) return std::unexpected(ok.error());
  if (has_literal_credential(*config.custom_http)) return refuse("literal credential; put keys in the API key field");
  return config;
}

// A control character: below U+0020 or U+007F to U+009F.
bool holds_control(std::string_view text) {
  for (auto scalar : platform::unicode::Utf8Scalars(text)) {
    if (scalar.value < 0x20 || (scalar.value >= 0x7F && scalar.value <= 0x9F)) return true;
  }
  return false;
}

// The "value" property of a name/value list input, for a key "list.entry".
const CatalogInput* list_entry_value(const CatalogMethod& method, std::string_view key) {
  const std::size_t dot = key.find('.');
  if (dot == std::string_view::npos) return nullptr;
  const std::string_view list_key = key.substr(0, dot);
  const std::string_view entry = key.substr(dot + 1);
  const auto input = std::ranges::find(method.inputs, list_key, &CatalogInput::key);
  if (input == method.inputs.end() || static_cast<InputType>(input->value_kind) != InputType::Array) return nullptr;
  const auto& items = input->item_properties;
  if (items.size() != 2 || items[0].key != "name" || items[1].key != "value") return nullptr;
  if (entry.size() > kMaxListEntryNameBytes || platform::unicode::trim(entry).empty() || holds_control(entry)) {
    return nullptr;
  }
  return &items[1];
}

model::ModelResult<void> check_output_schema_input(const model::InputMap& inputs, std::string_view key) {
  const Value* literal = literal_input(inputs, key);
  if (literal == nullptr) return {};
  Value schema = *literal;
  if (schema.is_string()) {
    if (auto parsed = platform::json::parse(schema.as_string())) schema = std::move(*parsed);
  }
  if (auto ok = model::validate_output_schema(schema); !ok) return std::unexpected(ok.error());
  return {};
}

std::string join_input_groups(const std::vector<std::vector<std::string>>& groups) {
  std::string out;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    if (i > 0) out += " | ";
    for (std::size_t j = 0; j < groups[i].size(); ++j) out += (j > 0 ? " + " : "") + groups[i][j];
  }
  return out;
}

model::ModelResult<model::EnrichmentConfig> check_declared(model::EnrichmentConfig config,
                                                           const formula::FieldIdSet& field_ids) {
  if (find_catalog_provider(config.provider_id) != nullptr) {
    if (auto ok = require_catalog_method(config.provider_id, config.method_id); !ok) return std::unexpected(ok.error());
  }
  if (catalog_method_listing_state(config.provider_id, config.method_id) == ListingState::Listed &&
      (config.credential_id || config.credential_source)) {
    return refuse("credential_not_applicable");
  }
  const auto signature = method_input_signature(config.provider_id, config.method_id);
  if (!signature) return refuse("method");
  const CatalogMethod* method = find_catalog_method(config.provider_id, config.method_id);

  std::set<std::string> structure_bound;
  if (method != nullptr && !config.input_map.empty()) {
    for (const auto& [key, binding] : config.input_map) {
      const auto declared = std::ranges::find(method->inputs, key, &CatalogInput::key);
      const CatalogInput* input = declared != method->inputs.end() ? &*declared : list_entry_value(*method, key);
      if (input == nullptr) return std::unexpected(input_argument_error(key, "unknown_input"));
      if (auto code = check_input_binding(*input, binding)) return std::unexpected(input_argument_error(key, *code));
      const auto* literal = std::get_if<InputBinding::Value>(&binding.kind);
      if (declared != method->inputs.end() && literal != nullptr &&
          (literal->value.is_array() || literal->value.is_object())) {
        if (platform::json::write(literal->value).size() > kMaxLiteralStructureBytes) {
          return std::unexpected(input_argument_error(key, "too_large"));
        }
        structure_bound.insert(key);
      }
    }
  }
  for (const auto& key : signature->required) {
    if (!config.input_map.contains(key)) return std::unexpected(input_argument_error(key, "missing_required"));
  }
  formula::FieldIdSet required;
  for (const auto& key : signature->required) {
    if (!structure_bound.contains(key)) required.insert(key);
  }
  model::EnrichmentConfig copy = config;
  for (const auto& key : structure_bound) copy.input_map.erase(key);

  std::optional<std::string> schema_key;
  if (method != nullptr && !method->inputs.empty()) {
    for (const auto& input : method->inputs) {
      if (static_cast<InputType>(input.value_kind) == InputType::OutputSchema) {
        schema_key = input.key;
        break;
      }
    }
  } else if (std::ranges::find(signature->optional, kSchemaKey) != signature->optional.end()) {
    schema_key = std::string(kSchemaKey);
  }
  if (auto ok = formula::validate_enrichment_config(copy, field_ids, required); !ok) return std::unexpected(ok.error());
  if (schema_key) {
    if (auto ok = check_output_schema_input(config.input_map, *schema_key); !ok) return std::unexpected(ok.error());
  }
  const auto mapped = [&](const std::string& key) { return config.input_map.contains(key); };
  const bool groups_ok = signature->one_of.empty() || std::ranges::any_of(signature->one_of, [&](const auto& group) {
                           return std::ranges::all_of(group, mapped);
                         });
  if (!std::ranges::all_of(signature->required, mapped) || !groups_ok) {
    return std::unexpected(model::ModelError::InvalidArgument{
        std::string("inputs"), "missing_one_of: map one complete group: " + join_input_groups(signature->one_of)});
  }
  return config;
}

}  // namespace

model::ModelResult<void> require_catalog_method(std::string_view provider_id, std::string_view method_id) {
  const CatalogMethod* method = find_catalog_method(provider_id, method_id);
  if (method == nullptr || (method->kind != MethodKind::RowEnrich && method->kind != MethodKind::RowAction)) {
    return refuse("integration method");
  }
  return {};
}

std::string method_input_label(std::string_view provider_id, std::string_view method_id, std::string_view key) {
  const CatalogMethod* method = find_catalog_method(provider_id, method_id);
  if (method != nullptr) {
    const auto input = std::ranges::find(method->inputs, key, &CatalogInput::key);
    if (input != method->inputs.end()) return input_display_label(*input);
  }
  return std::string(key);
}

model::ModelResult<model::EnrichmentConfig> check_custom_http_config(model::EnrichmentConfig config,
                                                                     std::span<const model::FieldDef> fields) {
  formula::FieldIdSet field_ids;
  for (const auto& field : fields) field_ids.insert(field.id);
  auto inputs = normalize_input_map(config, fields);
  if (!inputs) return std::unexpected(inputs.error());
  config.input_map = std::move(*inputs);
  if (config.provider_id == kCustomHttpProviderId) return check_custom_http(std::move(config), field_ids);
  return check_declared(std::move(config), field_ids);
}

}  // namespace korvell::connector_kit
