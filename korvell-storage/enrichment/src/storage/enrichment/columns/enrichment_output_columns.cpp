#include "storage/enrichment/columns/enrichment_output_columns.hpp"

#include <algorithm>
#include <set>

#include "model/field_semantics/mod.hpp"
#include "model/json_path.hpp"
#include "model/output_schema.hpp"
#include "platform/json/read.hpp"
#include "platform/json/write.hpp"
#include "platform/unicode/case_mapping.hpp"
#include "platform/unicode/utf8.hpp"
#include "storage/database/ids.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/enrichment/columns/config_checks.hpp"
#include "storage/enrichment/table_methods/method_catalog.hpp"
#include "storage/history/desktop_commit.hpp"
#include "storage/tables/fields/lookup_fields.hpp"

namespace korvell::storage {
namespace {

using platform::json::Value;

std::unexpected<ModelError> schema_refusal(std::string reason) {
  return fail(ModelError::InvalidArgument{"schema", std::move(reason)});
}

bool is_index_segment(std::string_view segment) {
  if (!segment.empty() && segment.front() == '+') segment.remove_prefix(1);
  if (segment.empty() || segment.size() > 20) return false;
  for (char c : segment) {
    if (c < '0' || c > '9') return false;
  }
  return segment.size() < 20 || segment <= "18446744073709551615";
}

std::string word_label(const std::string& word) {
  if (word == "id") return "ID";
  if (word == "url") return "URL";
  if (word == "api") return "API";
  if (word == "linkedin") return "LinkedIn";
  auto scalars = platform::unicode::decode_utf8(word, platform::unicode::InvalidUtf8::replace);
  if (!scalars || scalars->empty()) return word;
  std::string first;
  platform::unicode::append_utf8(first, (*scalars)[0]);
  return platform::unicode::to_upper(first) + platform::unicode::encode_utf8(std::u32string_view(*scalars).substr(1));
}

std::optional<model::FormulaResultType> result_type_for(model::SchemaType type) {
  switch (type) {
    case model::SchemaType::String:
      return model::FormulaResultType::Text;
    case model::SchemaType::Number:
    case model::SchemaType::Integer:
      return model::FormulaResultType::Number;
    case model::SchemaType::Boolean:
      return model::FormulaResultType::Boolean;
    default:
      return std::nullopt;
  }
}

}  // namespace

std::string label_from_path(std::string_view path, std::size_t n) {
  std::vector<std::string> segments;
  std::size_t start = 0;
  while (start <= path.size()) {
    auto end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    auto segment = path.substr(start, end - start);
    if (!segment.empty() && !is_index_segment(segment)) segments.emplace_back(segment);
    start = end + 1;
  }
  std::size_t first = segments.size() > n ? segments.size() - n : 0;
  std::string label;
  for (std::size_t i = first; i < segments.size(); ++i) {
    for (const auto& word : model::split_name_words(segments[i])) {
      if (!label.empty()) label += " ";
      label += word_label(word);
    }
  }
  return label;
}

Result<std::optional<Value>> input_json_schema(const model::InputMap& inputs) {
  auto input = inputs.find("schema");
  if (input == inputs.end()) return std::optional<Value>();
  const auto* constant = std::get_if<model::InputBinding::Value>(&input->second.kind);
  if (!constant || constant->value.is_null()) return std::optional<Value>();
  Value schema;
  if (constant->value.is_string()) {
    if (is_blank(constant->value.as_string())) return std::optional<Value>();
    auto parsed = platform::json::parse(constant->value.as_string());
    if (!parsed) return schema_refusal("the schema is not valid JSON");
    schema = std::move(*parsed);
  } else if (constant->value.is_object()) {
    schema = constant->value;
  }
  if (!schema.is_object()) return schema_refusal("the schema must be a JSON object");
  if (auto ok = model::validate_output_schema(schema); !ok) return std::unexpected(ok.error());
  return std::optional<Value>(std::move(schema));
}

Result<std::pair<std::vector<PromotedField>, std::vector<std::string>>> plan_output_columns(
    const std::vector<FieldDef>& table_fields, const FieldDef& enrichment_field, const Value& schema,
    std::string_view output_path, std::vector<std::string>& keys) {
  std::string prefix;
  if (output_path == "/") {
    prefix = "/json";
  } else if (output_path != "/json") {
    return invalid_value("output path");
  }
  std::vector<std::string> names;
  const auto* properties = schema.get("properties");
  if (const auto* required = schema.get("required"); required && required->is_array()) {
    for (const auto& name : required->as_array()) {
      if (name.is_string()) names.push_back(name.as_string());
    }
  } else if (properties && properties->is_object()) {
    for (const auto& [name, property] : properties->as_object()) names.push_back(name);
  }
  auto typed = model::output_field_kinds(properties ? properties->if_object() : nullptr, names);
  if (typed.size() > kMaxOutputColumns) return invalid_value("fields");
  std::set<std::string> taken;
  for (const auto& field : table_fields) taken.insert(platform::unicode::to_lower(field.label));
  taken.insert(platform::unicode::to_lower(enrichment_field.label));
  std::vector<PromotedField> outputs;
  std::vector<std::string> pointers;
  for (const auto& [name, type] : typed) {
    std::string pointer = prefix + "/" + name;
    std::string label = label_from_path("/" + name, 1);
    if (taken.contains(platform::unicode::to_lower(label))) label = enrichment_field.label + " " + label;
    taken.insert(platform::unicode::to_lower(label));
    auto identity = new_field_identity(label, keys);
    if (!identity) return std::unexpected(identity.error());
    auto lookup = json_lookup_field_type(enrichment_field.id, pointer, result_type_for(type));
    if (!lookup) return std::unexpected(lookup.error());
    auto column = new_field_def(identity->first, identity->second, label, std::move(*lookup));
    if (!column) return std::unexpected(column.error());
    auto path = model::pointer_to_json_path(pointer);
    if (!path) return std::unexpected(path.error());
    outputs.push_back({std::move(*column), std::move(*path)});
    pointers.push_back(std::move(pointer));
  }
  return std::make_pair(std::move(outputs), std::move(pointers));
}

Result<EnrichmentColumnWithOutputs> add_enrichment_column_with_outputs(
    WorkspaceStore& store, std::string_view table_id, std::string_view label, model::EnrichmentConfig config,
    const std::optional<ColumnPlacement>& placement) {
  std::optional<Value> schema;
  auto method = find_catalog_method(config.provider_id, config.method_id);
  if (method && std::ranges::find(method->output_paths, "/json") != method->output_paths.end()) {
    auto read = input_json_schema(config.input_map);
    if (!read) return std::unexpected(read.error());
    schema = std::move(*read);
  }
  if (!schema) {
    auto added = add_enrichment_column(store, table_id, label, std::move(config), placement, false);
    if (!added) return std::unexpected(added.error());
    return EnrichmentColumnWithOutputs{added->field_id, added->commit_id, {}};
  }
  if (auto ok = check_column_request(table_id, label, placement); !ok) return std::unexpected(ok.error());
  auto table = load_table_with_fields(store, table_id);
  if (!table) return std::unexpected(table.error());
  if (!*table) return invalid_value("table");
  auto checked = check_custom_http_config(std::move(config), (*table)->fields);
  if (!checked) return std::unexpected(checked.error());
  checked = check_enrichment_column_config(store, **table, std::move(*checked));
  if (!checked) return std::unexpected(checked.error());
  std::string output_path = checked->output_path;
  std::string provider_id = checked->provider_id;
  auto keys = field_keys((*table)->fields);
  auto identity = new_field_identity(label, keys);
  if (!identity) return std::unexpected(identity.error());
  model::FieldType type = model::FieldType::Enrichment{model::Indirect<model::EnrichmentConfig>(std::move(*checked))};
  auto field = new_field_def(identity->first, identity->second, std::string(label), std::move(type));
  if (!field) return std::unexpected(field.error());
  auto outputs = plan_output_columns((*table)->fields, *field, *schema, output_path, keys);
  if (!outputs) return std::unexpected(outputs.error());
  auto position = placement_position(store, **table, placement);
  if (!position) return std::unexpected(position.error());
  std::vector<std::string> ids = {field->id};
  for (const auto& output : outputs->first) ids.push_back(output.field.id);
  CommitScope scope;
  scope.table_ids = {std::string(table_id)};
  scope.field_ids = ids;
  scope.provider_id = provider_id;
  CommitSummaryRecord summary;
  summary.fields_added = ids.size();
  auto commit = prepare_change(store, ChangeSpec{std::string(kAddEnrichmentColumnMessage), CommitKind::FieldAdded,
                                                 std::move(scope), std::move(summary)});
  if (!commit) return std::unexpected(commit.error());
  auto audit = promotion_audit_event(store.workspace_id(), ids, field->id, outputs->second);
  if (!audit) return std::unexpected(audit.error());
  audit->commit_id = commit->id;
  std::vector<PromotedField> written;
  written.push_back({*field, ""});
  for (auto& output : outputs->first) written.push_back(std::move(output));
  auto rows =
      write_promoted_fields(store, store.workspace_id(), table_id, field->id, written, *position, *commit, *audit);
  if (!rows) return std::unexpected(rows.error());
  return EnrichmentColumnWithOutputs{field->id, commit->id, std::vector<std::string>(ids.begin() + 1, ids.end())};
}

}  // namespace korvell::storage
