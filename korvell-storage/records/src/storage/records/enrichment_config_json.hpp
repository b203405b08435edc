// The stored JSON form of an enrichment column's configuration, the payload
// of {"Enrichment": …} in a field type. The written text is canonical: its
// SHA-256 is the configuration hash that auto-run grants keep and run
// fingerprints use, so member order and omission rules are fixed:
//
//   {"provider_id":"…","method_id":"…",
//    "input_map":{<input map, names in byte order>},
//    "output_path":"/…",
//    "scope":{"kind":"first_n","n":u32,"cap":u32},
//    "credential_id":"…",                    only when set
//    "credential_source":"managed"|"byok",   only when set
//    "custom_http":{<custom HTTP method>},    only when set
//    "run_condition":{"expression":"…",       only when set
//                     "field_map":{"name":u64,…},         only when not empty, names in byte order
//                     "frozen_input_map":{…}},            only when not empty
//    "max_credits_per_row":2.5,              only when set; a bare number, whole credits
//                                            with one or two decimals when needed
//    <kept members, names in byte order>}
//
// Readers take members in any order, refuse a named member given twice, keep
// members they do not know (a later one of the same name wins), and report
// the first missing of provider_id, method_id, input_map, output_path, scope.
// A scope may also be ["first_n", n, cap]; a run condition [expression,
// field_map, frozen_input_map]. max_credits_per_row must be a number that
// the credit amount parser accepts ("credit price" otherwise).
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "model/enrichment_config.hpp"
#include "platform/json/typed_reader.hpp"
#include "platform/json/value.hpp"

namespace korvell::storage::json_forms {

std::expected<model::EnrichmentConfig, platform::json::Error> deserialize_enrichment_config(
    const platform::json::Value& value, const platform::json::ReadContext& context = {});
// A whole text.
std::expected<model::EnrichmentConfig, platform::json::Error> enrichment_config_from_json(std::string_view text);

std::expected<platform::json::Value, platform::json::Error> enrichment_config_to_value(
    const model::EnrichmentConfig& config);
std::expected<std::string, platform::json::Error> serialize_enrichment_config(const model::EnrichmentConfig& config);

// SHA-256 of the written text as 64 lowercase hexadecimal digits.
std::expected<std::string, platform::json::Error> enrichment_config_hash(const model::EnrichmentConfig& config);

}  // namespace korvell::storage::json_forms
