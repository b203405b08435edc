// The model values inside sync operation payloads. A payload is one compact
// JSON object whose first member is "kind"; four members carry a value with
// a JSON form of its own:
//
//   upsert_table            "dedupe"      TableDedupe {"enabled","tiers","keep_newest"}   only when set
//   upsert_interface        "interface"   the stored interface document
//   enrichment_run_created  "scope"       {"mode":{"kind":…},"force":…,"predicate_id":…|null}  only when set
//   upsert_field            "table_id","field_id","key","label","field_type","position"
//   convert_field           the same six, then "converter_version"
//   upsert_view             "view_id","name","filter_json","sort_json","column_layout_json"
//
// The field-change payloads are read from the held payload (the reader must
// find "kind" first), so a name written as a one-member object takes {} as
// well as null, and members whose names are not the payload's own, to the
// exact byte, are skipped.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "contract/interface/interface_document.hpp"
#include "model/enrichment_run.hpp"
#include "model/field_type.hpp"
#include "model/table_dedupe.hpp"
#include "platform/json/typed_reader.hpp"
#include "platform/json/value.hpp"

namespace korvell::storage::json_forms {

// What type errors of the payload reader name as expected.
inline constexpr std::string_view kSyncOperationExpected = "struct SyncOperation";
// "struct variant SyncOperationPayload::" and the tag in UpperCamelCase.
std::string sync_payload_expected_name(std::string_view kind);

// Member writers: a comma unless `first`, the quoted name, a colon, the value.
// Called without a value they write null (the payload writer never does).
void append_dedupe_member(std::string& out, bool first, const std::optional<model::TableDedupe>& dedupe);
void append_scope_member(std::string& out, bool first, const std::optional<model::EnrichmentRunOptions>& options);
// Fails with the interface writer's error; `out` is then not a document.
std::expected<void, std::string> append_interface_member(std::string& out, bool first,
                                                         const contract::Interface& document);

// The members of the two field-change payloads, numbered in written order.
enum class FieldPayloadMember : std::uint8_t {
  TableId,
  FieldId,
  Key,
  Label,
  FieldType,
  Position,
  ConverterVersion,
  Ignored,
};
FieldPayloadMember upsert_field_member(std::string_view name);
FieldPayloadMember convert_field_member(std::string_view name);

// The members of an "upsert_view" payload; any other name is skipped.
enum class ViewPayloadMember : std::uint8_t { ViewId, Name, FilterJson, SortJson, ColumnLayoutJson, Ignored };
ViewPayloadMember upsert_view_member(std::string_view name);

struct FieldChangePayload {
  std::string table_id;
  std::string field_id;
  std::string key;
  std::string label;
  model::FieldType field_type;
  std::int64_t position = 0;
  std::optional<std::uint32_t> converter_version;  // convert_field only
};

// Reads the members of an "upsert_field" or "convert_field" payload held
// whole (kind is "upsert_field" or "convert_field"). Every member of the
// payload is required; a member given twice is refused.
std::expected<FieldChangePayload, platform::json::Error> read_field_change_payload(const platform::json::Value& payload,
                                                                                   std::string_view kind);

}  // namespace korvell::storage::json_forms
