#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/json/read.hpp"
#include "storage/history/sync/sync_operations.hpp"
#include "storage/records/enrichment_config_json.hpp"
#include "storage/records/field_type_json.hpp"

namespace korvell::storage {
namespace {

namespace json = platform::json;
using json_forms::deserialize_field_type;

TEST(SyncPayloadJson, MemberWriters) {
  std::string out = R"({"kind":"upsert_table","table_id":"t","name":"N")";
  append_dedupe_member(out, false, model::TableDedupe{true, {{"email"}}, false});
  out += "}";
  EXPECT_EQ(
      out,
      R"({"kind":"upsert_table","table_id":"t","name":"N","dedupe":{"enabled":true,"tiers":[["email"]],"keep_newest":false}})");

  std::string scope;
  append_scope_member(scope, true, model::EnrichmentRunOptions{{model::RunModeAll{}}, false, std::nullopt, {}});
  EXPECT_EQ(scope, R"("scope":{"mode":{"kind":"all"},"force":false,"predicate_id":null})");
  std::string none;
  append_scope_member(none, false, std::nullopt);
  append_dedupe_member(none, false, std::nullopt);
  EXPECT_EQ(none, R"(,"scope":null,"dedupe":null)");

  contract::Interface document;
  document.id = "i1";
  document.workspace_id = "w";
  document.name = "Board";
  std::string iface;
  ASSERT_TRUE(append_interface_member(iface, false, document));
  EXPECT_EQ(
      iface,
      R"(,"interface":{"id":"i1","workspace_id":"w","table_id":null,"container_id":null,"name":"Board","pages":[]})");
}

TEST(SyncPayloadJson, NamesAndExpectedForms) {
  EXPECT_EQ(sync_payload_expected_name("convert_field"), "struct variant SyncOperationPayload::ConvertField");
  EXPECT_EQ(sync_payload_expected_name("delete_field"), "struct variant SyncOperationPayload::DeleteField");
  EXPECT_EQ(upsert_field_member("table_id"), FieldPayloadMember::TableId);
  EXPECT_EQ(upsert_field_member("position"), FieldPayloadMember::Position);
  EXPECT_EQ(upsert_field_member("converter_version"), FieldPayloadMember::Ignored);
  EXPECT_EQ(convert_field_member("converter_version"), FieldPayloadMember::ConverterVersion);
  EXPECT_EQ(upsert_field_member("Table_id"), FieldPayloadMember::Ignored);
  EXPECT_EQ(upsert_field_member("table_id "), FieldPayloadMember::Ignored);
  EXPECT_EQ(upsert_view_member("column_layout_json"), ViewPayloadMember::ColumnLayoutJson);
  EXPECT_EQ(upsert_view_member("viewId"), ViewPayloadMember::Ignored);
}

std::expected<FieldChangePayload, json::Error> read(std::string_view text, std::string_view kind) {
  // Payloads are parsed keeping repeated members, for the reader to refuse them.
  auto value = json::parse(text, {.duplicates = json::DuplicateMembers::KeepAll});
  EXPECT_TRUE(value) << text;
  return read_field_change_payload(*value, kind);
}

constexpr std::string_view kUpsert =
    R"({"kind":"upsert_field","table_id":"t","field_id":"f","key":"k","label":"L","field_type":"Text","position":3)";

TEST(SyncPayloadJson, FieldChangePayloads) {
  auto plain = read(std::string(kUpsert) + "}", "upsert_field");
  ASSERT_TRUE(plain) << plain.error().to_string();
  EXPECT_EQ(plain->position, 3);
  auto with_version = read(std::string(kUpsert) + R"(,"converter_version":"anything","note":[1]})", "upsert_field");
  ASSERT_TRUE(with_version);
  EXPECT_FALSE(with_version->converter_version);
  auto ignored_case = read(std::string(kUpsert) + R"(,"Table_id":5})", "upsert_field");
  ASSERT_TRUE(ignored_case);
  EXPECT_EQ(ignored_case->table_id, "t");

  auto convert = read(std::string(kUpsert).replace(9, 12, "convert_field") + R"(,"converter_version":2,"note":1})",
                      "convert_field");
  ASSERT_TRUE(convert) << convert.error().to_string();
  EXPECT_EQ(convert->converter_version, 2u);

  EXPECT_EQ(read(R"({"kind":"upsert_field","table_id":"t"})", "upsert_field").error().message,
            "missing field `field_id`");
  auto repeated = read(std::string(kUpsert) + R"(,"key":"again"})", "upsert_field");
  ASSERT_FALSE(repeated);
  EXPECT_EQ(repeated.error().message, "duplicate field `key`");
  EXPECT_EQ(read("[1]", "convert_field").error().message,
            "invalid type: sequence, expected struct variant SyncOperationPayload::ConvertField");
}

TEST(SyncPayloadJson, HeldEnrichmentTypesTakeEmptyNameObjects) {
  const std::string config =
      R"({"provider_id":"custom_http","method_id":"m","input_map":{},"output_path":"/","scope":{"kind":"first_n","n":1,"cap":1},)"
      R"("custom_http":{"methodId":"m","label":"L","httpMethod":{"POST":{}},"endpoint":"https://a.io","bindings":[],)"
      R"("timeoutMs":100,"rateLimit":{"maxRequests":1,"perMs":10}}})";
  const std::string payload = R"({"kind":"upsert_field","table_id":"t","field_id":"f","key":"k","label":"L",)"
                              R"("field_type":{"Enrichment":)" +
                              config + R"(},"position":0})";
  auto held = read(payload, "upsert_field");
  ASSERT_TRUE(held) << held.error().to_string();
  const auto* enrichment = held->field_type.get_if<model::FieldType::Enrichment>();
  ASSERT_NE(enrichment, nullptr);
  EXPECT_EQ(enrichment->config->custom_http->http_method, model::HttpMethod::Post);

  // The same type as a field row's own text is refused.
  EXPECT_FALSE(deserialize_field_type(R"({"Enrichment":)" + config + "}"));
}

}  // namespace
}  // namespace korvell::storage
