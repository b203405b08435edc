#include "connectors/prospeo/prospeo.hpp"

#include <array>
#include <initializer_list>

#include "connector_kit/declared_binding.hpp"
#include "platform/unicode/trim.hpp"

namespace korvell::connectors {

namespace {

using connector_kit::ProviderErrorClass;

// Each listed input that is a non-blank text, trimmed, in list order.
json::Object data_of(const json::Value& inputs, std::initializer_list<std::string_view> keys) {
  json::Object data;
  for (std::string_view key : keys) {
    const json::Value* value = inputs.is_object() ? inputs.as_object().find(key) : nullptr;
    if (value == nullptr || !value->is_string()) continue;
    const std::string_view trimmed = platform::unicode::trim(value->as_string());
    if (!trimmed.empty()) data.append(std::string(key), std::string(trimmed));
  }
  return data;
}

json::Value with_flags(const json::Value& inputs, json::Object data) {
  json::Object body;
  body.append("only_verified_email", connector_kit::optional_bool_input(inputs, "only_verified_email") == true);
  body.append("enrich_mobile", connector_kit::optional_bool_input(inputs, "enrich_mobile") == true);
  body.append("data", json::Value(std::move(data)));
  if (auto mobile = connector_kit::optional_bool_input(inputs, "only_verified_mobile")) {
    body.append("only_verified_mobile", *mobile);
  }
  return json::Value(std::move(body));
}

bool absent_null_or_object(const json::Value* value) {
  return value == nullptr || value->is_null() || value->is_object();
}

}  // namespace

model::ModelResult<json::Value> prospeo_request_body(std::string_view method_id, const json::Value& inputs) {
  if (method_id == "enrich_company") {
    json::Object body;
    body.append("data", json::Value(data_of(
                            inputs, {"company_website", "company_name", "company_linkedin_url", "company_id"})));
    return json::Value(std::move(body));
  }
  if (method_id == "enrich_person") {
    return with_flags(inputs, data_of(inputs, {"first_name", "last_name", "full_name", "company_website",
                                               "company_name", "company_linkedin_url", "person_id"}));
  }
  if (method_id == "enrich_person_email" || method_id == "enrich_person_linkedin") {
    const std::string_view key = method_id == "enrich_person_email" ? "email" : "linkedin_url";
    auto text = connector_kit::required_text_field(inputs, key);
    if (!text) return std::unexpected(std::move(text.error()));
    json::Object data;
    data.append(std::string(key), std::move(*text));
    return with_flags(inputs, std::move(data));
  }
  return std::unexpected(model::ModelError::invalid_value("prospeo operation"));
}

model::ModelResult<void> check_prospeo_answer(std::string_view method_id, std::uint16_t status,
                                              const json::Value& answer) {
  const auto refused = [] { return std::unexpected(model::ModelError::invalid_value("prospeo response")); };
  if (!answer.is_object() || status < 200 || status > 299) return refused();
  const json::Object& fields = answer.as_object();
  const json::Value* error = fields.find("error");
  const json::Value* code = fields.find("error_code");
  const bool no_match = code != nullptr && code->is_string() && code->as_string() == "NO_MATCH" &&
                        (error == nullptr || (error->is_bool() && error->as_bool()));
  if (no_match) return {};
  const json::Value* entity = fields.find(method_id == "enrich_company" ? "company" : "person");
  const json::Value* person = fields.find("person");
  bool match = error != nullptr && error->is_bool() && !error->as_bool() && code == nullptr && entity != nullptr &&
               entity->is_object() && absent_null_or_object(person) && absent_null_or_object(fields.find("company"));
  if (match && person != nullptr && person->is_object()) {
    match = absent_null_or_object(person->as_object().find("email")) &&
            absent_null_or_object(person->as_object().find("mobile"));
  }
  if (!match) return refused();
  return {};
}

std::optional<ProviderErrorClass> prospeo_error_class(const json::Value& answer) {
  const json::Value* code = answer.is_object() ? answer.as_object().find("error_code") : nullptr;
  if (code == nullptr || !code->is_string()) return std::nullopt;
  const std::string& word = code->as_string();
  if (word == "NO_MATCH" || word == "INVALID_DATAPOINTS" || word == "INVALID_REQUEST") {
    return ProviderErrorClass::InvalidInput;
  }
  if (word == "INVALID_API_KEY") return ProviderErrorClass::AuthFailed;
  if (word == "INSUFFICIENT_CREDITS") return ProviderErrorClass::PaymentRequired;
  if (word == "INTERNAL_ERROR") return ProviderErrorClass::ProviderUnavailable;
  return std::nullopt;
}

connector_kit::ProviderErrorClass ProspeoProvider::declared_error_class(std::optional<std::uint16_t> status,
                                                                        const json::Value* answer) const {
  if (answer != nullptr) {
    if (auto own = prospeo_error_class(*answer)) return *own;
  }
  return DeclaredProvider::declared_error_class(status, answer);
}

model::ModelResult<std::optional<json::Value>> ProspeoProvider::build_body(std::string_view method_id,
                                                                           const json::Value& inputs) const {
  auto body = prospeo_request_body(method_id, inputs);
  if (!body) return std::unexpected(std::move(body.error()));
  return std::optional<json::Value>(std::move(*body));
}

model::ModelResult<void> ProspeoProvider::check_answer(std::string_view method_id, std::uint16_t status,
                                                       const json::Value& answer) const {
  return check_prospeo_answer(method_id, status, answer);
}

}  // namespace korvell::connectors
