#include "connector_kit/http/custom_http_request.hpp"

#include "connector_kit/provider_error_cells.hpp"
#include "connector_kit/result_markers.hpp"
#include "model/custom_http/request_values.hpp"
#include "platform/json/write.hpp"

namespace korvell::connector_kit {

namespace json = platform::json;

namespace {

model::ModelResult<void> same_method(const model::CustomHttpMethodConfig& config, std::string_view method_id) {
  if (method_id != config.method_id) return std::unexpected(model::ModelError::invalid_value("custom http operation"));
  return {};
}

model::ModelError input_refused() { return model::ModelError::invalid_value("custom http input"); }

bool sends_body(ProviderHttpMethod method) {
  return method == ProviderHttpMethod::Post || method == ProviderHttpMethod::Put || method == ProviderHttpMethod::Patch;
}

}  // namespace

model::ModelResult<void> check_custom_http_inputs(const model::CustomHttpMethodConfig& config,
                                                  std::string_view method_id, const json::Value& inputs) {
  if (auto same = same_method(config, method_id); !same) return same;
  const json::Value* body = inputs.get("body");
  if (body == nullptr || !body->is_object()) return std::unexpected(input_refused());
  return {};
}

model::ModelResult<ProviderHttpRequest> build_custom_http_request(const model::CustomHttpMethodConfig& config,
                                                                  std::string_view method_id,
                                                                  const json::Value& inputs) {
  if (auto same = same_method(config, method_id); !same) return std::unexpected(std::move(same.error()));
  ProviderHttpRequest request;
  request.method = config.http_method;
  if (const json::Value* extra = inputs.get("extra_headers"); extra != nullptr && extra->is_object()) {
    for (const auto& [name, value] : extra->as_object()) {
      if (!value.is_string()) return std::unexpected(input_refused());
      request.headers.emplace_back(name, SecretText(value.as_string()));
    }
  }
  std::string url = config.endpoint;
  if (const json::Value* query = inputs.get("query");
      query != nullptr && query->is_object() && !query->as_object().empty()) {
    url.push_back(url.find('?') == std::string::npos ? '?' : '&');
    bool first = true;
    for (const auto& [key, value] : query->as_object()) {
      if (!first) url.push_back('&');
      first = false;
      url += model::encode_path_segment(key);
      url.push_back('=');
      url += model::encode_path_segment(value.is_string() ? value.as_string() : json::write(value));
    }
  }
  request.url = SecretText(std::move(url));
  if (sends_body(config.http_method)) {
    request.headers.emplace_back("Content-Type", SecretText("application/json"));
    const json::Value* body = inputs.get("body");
    request.body = body != nullptr ? *body : json::Value(json::Object{});
  }
  return request;
}

json::Value custom_http_result(const json::Value& answer) {
  return answer.is_object() ? answer : single_member_object(kResponseKey, answer);
}

bool custom_http_answer_empty(const json::Value& answer) {
  const json::Value* response = answer.get(kResponseKey);
  return response != nullptr && response->is_null();
}

ProviderErrorClass custom_http_error_class(std::optional<std::uint16_t> status) {
  return error_class_for_status(status);
}

}  // namespace korvell::connector_kit
