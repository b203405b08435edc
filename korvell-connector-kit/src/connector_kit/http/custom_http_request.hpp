// The request of a user's custom HTTP method, from the row's inputs:
//
//   {"extra_headers": {"<name>": "<text>", ...},   headers, in member order
//    "query": {"<key>": <value>, ...},             appended to the endpoint, percent-encoded
//    "body": {...}}                                the JSON body of POST, PUT and PATCH
//
// Other members are ignored. The request carries no time-out of its own: the
// transport is made with the method's.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "connector_kit/http/provider_http.hpp"
#include "connector_kit/provider_error_class.hpp"
#include "model/custom_http/custom_http_method.hpp"
#include "platform/json/value.hpp"

namespace korvell::connector_kit {

// Invalid "custom http operation" for another method id; invalid "custom http
// input" unless the inputs hold a "body" object.
model::ModelResult<void> check_custom_http_inputs(const model::CustomHttpMethodConfig& config,
                                                  std::string_view method_id, const platform::json::Value& inputs);
model::ModelResult<ProviderHttpRequest> build_custom_http_request(const model::CustomHttpMethodConfig& config,
                                                                  std::string_view method_id,
                                                                  const platform::json::Value& inputs);
// An object answer as it is, anything else as {"response": answer}.
platform::json::Value custom_http_result(const platform::json::Value& answer);
// True for an object whose "response" is null.
bool custom_http_answer_empty(const platform::json::Value& answer);
// The class of a failed response: the provider error class of its status.
ProviderErrorClass custom_http_error_class(std::optional<std::uint16_t> status);

}  // namespace korvell::connector_kit
