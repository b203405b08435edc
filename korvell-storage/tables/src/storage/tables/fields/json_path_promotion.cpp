#include "storage/tables/fields/json_path_promotion.hpp"

#include "model/json_path.hpp"
#include "model/json_pointer_lookup.hpp"
#include "model/labels.hpp"
#include "platform/json/read.hpp"
#include "platform/json/write.hpp"
#include "storage/database/ids.hpp"
#include "storage/database/sqlite/sql_steps.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/records/record_reading.hpp"
#include "storage/tables/fields/lookup_fields.hpp"
#include "storage/tables/fields/table_profile.hpp"

namespace korvell::storage {
namespace {

using model::FieldType;
using platform::json::Value;

struct Sample {
  std::string provider_id;
  Value document;
};

// The stored provider answer of an enrichment attempt.
Result<Sample> attempt_response(WorkspaceStore& store, std::string_view attempt_id) {
  auto stmt = store.connection().cached(
      "SELECT a.provider_id, r.response_json, r.http_status FROM integration_attempts a "
      "JOIN integration_idempotency_records r ON r.workspace_id = a.workspace_id AND r.provider_id = a.provider_id "
      "AND r.intent_id = a.intent_id WHERE a.id = ?1");
  if (!stmt) return std::unexpected(stmt.error());
  if (auto ok = (*stmt)->bind(1, attempt_id); !ok) return std::unexpected(ok.error());
  auto row = (*stmt)->step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return invalid_value("attempt id");
  std::string provider = (*stmt)->column_text(0);
  auto text = (*stmt)->column_optional_text(1);
  if (!(*stmt)->is_null(2) && (*stmt)->column_int64(2) > 65535) return invalid_value("http status");
  if (!text) return invalid_value("attempt response");
  auto document = platform::json::parse(*text);
  if (!document) return invalid_value("attempt response");
  return Sample{std::move(provider), std::move(*document)};
}

Result<Sample> record_sample(WorkspaceStore& store, const PromotePathSpec& spec) {
  auto record = load_record(store, trim_text(*spec.record_id));
  if (!record) return std::unexpected(record.error());
  if (!*record) return invalid_value("record");
  auto cell = (*record)->fields.find(spec.source_field_id);
  if (cell == (*record)->fields.end()) return invalid_value("cell");
  const std::string* text = cell->second.if_json();
  if (!text) return invalid_value("cell json");
  auto document = platform::json::parse(*text);
  if (!document || !(document->is_object() || document->is_array())) return invalid_value("cell json");
  return Sample{"", std::move(*document)};
}

std::optional<model::FormulaResultType> result_type_of(const FieldType& type) {
  if (type.is<FieldType::Text>()) return model::FormulaResultType::Text;
  if (type.is<FieldType::Number>()) return model::FormulaResultType::Number;
  if (type.is<FieldType::Boolean>()) return model::FormulaResultType::Boolean;
  return std::nullopt;
}

}  // namespace

Result<void> validate_promote_path_spec(const PromotePathSpec& spec) {
  if (auto ok = require_identifier(spec.table_id, "table"); !ok) return ok;
  if (auto ok = require_identifier(spec.source_field_id, "field"); !ok) return ok;
  if (auto ok = check_short_label(spec.label, "field label"); !ok) return ok;
  if (!is_blank(spec.attempt_id)) return require_identifier(spec.attempt_id, "attempt");
  return require_identifier(trim_text(spec.record_id.value_or("")), "record");
}

Result<PromotionPreview> preview_json_path_promotion(WorkspaceStore& store, const PromotePathSpec& spec) {
  if (auto ok = model::validate_json_path(spec.json_path); !ok) return std::unexpected(ok.error());
  if (auto ok = model::pointer_to_json_path(spec.json_path); !ok) return std::unexpected(ok.error());
  Result<Sample> sample = invalid_value("sample record");
  if (!is_blank(spec.attempt_id)) {
    sample = attempt_response(store, spec.attempt_id);
  } else if (spec.record_id && !is_blank(*spec.record_id)) {
    sample = record_sample(store, spec);
  }
  if (!sample) return std::unexpected(sample.error());
  const Value* value = model::lookup_json_pointer(sample->document, spec.json_path);
  if (!value) return invalid_value("json path");
  FieldType type;
  switch (value->kind()) {
    case platform::json::Kind::Null:
      return invalid_value("promote path value");
    case platform::json::Kind::Boolean:
      type = FieldType::Boolean{};
      break;
    case platform::json::Kind::Number:
      type = FieldType::Number{};
      break;
    case platform::json::Kind::String:
      type = FieldType::Text{};
      break;
    default:
      type = FieldType::Json{};
      break;
  }
  std::string text = value->is_string() ? value->as_string() : platform::json::write(*value);
  return PromotionPreview{spec.label, {shorten_text(text, kPreviewChars)}, spec.json_path, sample->provider_id, type};
}

Result<PromotionResult> promote_json_path(WorkspaceStore& store, const std::vector<PromotePathSpec>& specs) {
  if (specs.empty() || specs.size() > kMaxPromotedPaths) return invalid_value("fields");
  const auto& first = specs.front();
  auto table = load_table_with_fields(store, first.table_id);
  if (!table) return std::unexpected(table.error());
  if (!*table) return invalid_value("table");
  if (!find_table_field((*table)->fields, first.source_field_id)) return invalid_value("source field");
  std::vector<std::string> keys;
  for (const auto& field : (*table)->fields) keys.push_back(field.key);
  std::vector<PromotedField> promoted;
  std::vector<std::string> paths;
  for (const auto& spec : specs) {
    if (spec.table_id != first.table_id || spec.source_field_id != first.source_field_id) {
      return invalid_value("lookup source");
    }
    if (auto ok = validate_promote_path_spec(spec); !ok) return std::unexpected(ok.error());
    auto preview = preview_json_path_promotion(store, spec);
    if (!preview) return std::unexpected(preview.error());
    auto id = new_prefixed_id("field");
    if (!id) return std::unexpected(id.error());
    auto key = model::unique_field_key(spec.label, keys, keys.size() + 1);
    if (!key) return std::unexpected(key.error());
    keys.push_back(*key);
    auto type = json_lookup_field_type(spec.source_field_id, spec.json_path, result_type_of(preview->field_type));
    if (!type) return std::unexpected(type.error());
    auto field = new_field_def(*id, *key, spec.label, std::move(*type));
    if (!field) return std::unexpected(field.error());
    auto path = model::pointer_to_json_path(spec.json_path);
    if (!path) return std::unexpected(path.error());
    promoted.push_back({std::move(*field), std::move(*path)});
    paths.push_back(spec.json_path);
  }
  std::string reference = !is_blank(first.attempt_id) ? first.attempt_id : first.record_id.value_or("");
  return promote_fields(store, **table, first.source_field_id, std::move(promoted), reference, paths);
}

}  // namespace korvell::storage
