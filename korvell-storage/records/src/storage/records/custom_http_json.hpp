// The stored JSON form of a custom HTTP method, kept in an enrichment
// configuration's "custom_http" and in the config_json column of a
// workspace's saved custom HTTP methods:
//
//   {"methodId": "...", "label": "...", "credentialId": "...",     credentialId only when set
//    "httpMethod": "GET"|"POST"|"PUT"|"PATCH"|"DELETE",
//    "endpoint": "https://...", "bindings": [Binding...],
//    "timeoutMs": u64, "maxRetries": u32, "rateLimit": {"maxRequests": u32, "perMs": u64}}
//   Binding        {"location": "query"|"body"|"header", "key": "...", "source": BindingSource,
//                   "required": bool}
//   BindingSource  {"kind": "column", "field_id": "..."}
//                | {"kind": "json", "field_id": "...", "json_path": "/..."}
//                | {"kind": "literal", "value": <any JSON>}
//
// Written compact in exactly this order. Readers take members in any order,
// refuse unknown and repeated members, accept the positional (array) form of
// the records and {"POST": null} for names; "kind" may stand anywhere in a
// binding source. maxRetries defaults to 0 and credentialId to none; null
// credentialId means none. The reader checks the form only: the limits are
// validate_custom_http_method's.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "model/custom_http/custom_http_method.hpp"
#include "platform/json/typed_reader.hpp"
#include "platform/json/value.hpp"

namespace korvell::storage::json_forms {

std::expected<model::CustomHttpMethodConfig, platform::json::Error> deserialize_custom_http_method(
    const platform::json::Value& value, const platform::json::ReadContext& context = {});
// A whole text (the config_json column).
std::expected<model::CustomHttpMethodConfig, platform::json::Error> custom_http_method_from_json(std::string_view text);

platform::json::Value custom_http_method_to_value(const model::CustomHttpMethodConfig& config);
std::string serialize_custom_http_method(const model::CustomHttpMethodConfig& config);

std::expected<model::BindingSource, platform::json::Error> binding_source_from_value(
    const platform::json::Value& value, const platform::json::ReadContext& context = {});
platform::json::Value binding_source_to_value(const model::BindingSource& source);

}  // namespace korvell::storage::json_forms
