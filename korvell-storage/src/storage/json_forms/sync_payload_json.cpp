#include "storage/json_forms/sync_payload_json.hpp"

#include <array>

#include "platform/json/refusals.hpp"
#include "platform/json/write.hpp"
#include "storage/json_forms/field_type_json.hpp"
#include "storage/json_forms/run_options_json.hpp"
#include "storage/json_forms/table_dedupe_json.hpp"
#include "storage/stored_forms/stored_interface.hpp"

namespace korvell::storage::json_forms {

namespace json = platform::json;

namespace {

constexpr std::array<std::string_view, 7> kFieldMemberNames = {
    "table_id", "field_id", "key", "label", "field_type", "position", "converter_version"};

void begin_member(std::string& out, bool first, std::string_view name) {
  if (!first) out.push_back(',');
  json::write_string(out, name);
  out.push_back(':');
}

FieldPayloadMember member_among(std::string_view name, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (kFieldMemberNames[i] == name) return static_cast<FieldPayloadMember>(i);
  }
  return FieldPayloadMember::Ignored;
}

}  // namespace

std::string sync_payload_expected_name(std::string_view kind) {
  std::string out = "struct variant SyncOperationPayload::";
  bool upper = true;
  for (char c : kind) {
    if (c == '_') {
      upper = true;
      continue;
    }
    out.push_back(upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c);
    upper = false;
  }
  return out;
}

void append_dedupe_member(std::string& out, bool first, const std::optional<model::TableDedupe>& dedupe) {
  begin_member(out, first, "dedupe");
  out += dedupe ? table_dedupe_to_json(*dedupe) : std::string("null");
}

void append_scope_member(std::string& out, bool first, const std::optional<model::EnrichmentRunOptions>& options) {
  begin_member(out, first, "scope");
  out += options ? serialize_run_options(*options) : std::string("null");
}

std::expected<void, std::string> append_interface_member(std::string& out, bool first,
                                                         const contract::Interface& document) {
  begin_member(out, first, "interface");
  return serialize_interface(document, out);
}

FieldPayloadMember upsert_field_member(std::string_view name) { return member_among(name, 6); }

ViewPayloadMember upsert_view_member(std::string_view name) {
  constexpr std::array<std::string_view, 5> kViewMembers = {"view_id", "name", "filter_json", "sort_json",
                                                            "column_layout_json"};
  for (std::size_t i = 0; i < kViewMembers.size(); ++i) {
    if (kViewMembers[i] == name) return static_cast<ViewPayloadMember>(i);
  }
  return ViewPayloadMember::Ignored;
}
FieldPayloadMember convert_field_member(std::string_view name) { return member_among(name, 7); }

std::expected<FieldChangePayload, json::Error> read_field_change_payload(const json::Value& payload,
                                                                         std::string_view kind) {
  const bool convert = kind == "convert_field";
  const std::string expected = sync_payload_expected_name(kind);
  const json::ReadContext context{.source = json::Source::Document};
  const json::Object* object = payload.if_object();
  if (object == nullptr) return std::unexpected(json::invalid_type(json::describe_unexpected(payload), expected, {}));

  FieldChangePayload out;
  std::array<bool, 7> seen{};
  for (const auto& [name, value] : *object) {
    if (name == "kind") continue;
    const auto member = convert ? convert_field_member(name) : upsert_field_member(name);
    if (member == FieldPayloadMember::Ignored) continue;
    const auto index = static_cast<std::size_t>(member);
    if (seen[index]) return std::unexpected(json::duplicate_field(name, {}));
    seen[index] = true;
    std::expected<void, json::Error> read;
    auto store = [&](auto& target, auto result) {
      if (!result) {
        read = std::unexpected(std::move(result.error()));
      } else {
        target = std::move(*result);
      }
    };
    switch (member) {
      case FieldPayloadMember::TableId:
        store(out.table_id, json::read_string(value, context));
        break;
      case FieldPayloadMember::FieldId:
        store(out.field_id, json::read_string(value, context));
        break;
      case FieldPayloadMember::Key:
        store(out.key, json::read_string(value, context));
        break;
      case FieldPayloadMember::Label:
        store(out.label, json::read_string(value, context));
        break;
      case FieldPayloadMember::FieldType:
        store(out.field_type, field_type_from_value(value, context));
        break;
      case FieldPayloadMember::Position:
        store(out.position, json::read_i64(value, context));
        break;
      case FieldPayloadMember::ConverterVersion:
        store(out.converter_version, json::read_u32(value, context));
        break;
      case FieldPayloadMember::Ignored:
        break;
    }
    if (!read) return std::unexpected(std::move(read.error()));
  }
  const std::size_t required = convert ? 7 : 6;
  for (std::size_t i = 0; i < required; ++i) {
    if (!seen[i]) return std::unexpected(json::missing_field(kFieldMemberNames[i], {}));
  }
  return out;
}

}  // namespace korvell::storage::json_forms
