#include "connectors/icypeas/icypeas.hpp"

#include "connector_kit/declared_binding.hpp"
#include "model/json_pointer_lookup.hpp"
#include "platform/unicode/trim.hpp"

namespace korvell::connectors {

namespace {

using connector_kit::ProviderErrorClass;

// A found value: a text that is not blank.
const json::Value* found_value(const json::Value* value) {
  return value != nullptr && value->is_string() && !platform::unicode::trim(value->as_string()).empty() ? value
                                                                                                        : nullptr;
}

std::string name_text(const json::Value& inputs, std::string_view key) {
  const json::Value* value = inputs.is_object() ? inputs.as_object().find(key) : nullptr;
  return found_value(value) != nullptr ? std::string(platform::unicode::trim(value->as_string())) : std::string();
}

std::optional<std::string_view> status_word(const json::Value& answer) {
  const json::Value* status = answer.as_object().find("status");
  if (status == nullptr || !status->is_string()) return std::nullopt;
  return status->as_string();
}

}  // namespace

model::ModelResult<std::optional<json::Value>> icypeas_request_body(std::string_view method_id,
                                                                    const json::Value& inputs) {
  if (method_id != "email_finder") return std::optional<json::Value>();
  auto domain = connector_kit::required_text_field(inputs, "domain_or_company");
  if (!domain) return std::unexpected(std::move(domain.error()));
  std::string first = name_text(inputs, "firstname");
  std::string last = name_text(inputs, "lastname");
  if (first.empty() && last.empty()) return std::unexpected(model::ModelError::invalid_value("firstname"));
  json::Object body;
  body.append("firstname", std::move(first));
  body.append("lastname", std::move(last));
  body.append("domainOrCompany", std::move(*domain));
  return std::optional<json::Value>(json::Value(std::move(body)));
}

model::ModelResult<void> check_icypeas_answer(std::string_view method_id, std::uint16_t status,
                                              const json::Value& answer) {
  const auto refused = [] { return std::unexpected(model::ModelError::invalid_value("icypeas response")); };
  if (!answer.is_object()) return refused();
  const json::Object& fields = answer.as_object();
  const json::Value* found = nullptr;
  if (method_id == "reverse_email_lookup") {
    found = found_value(fields.find("results"));
    if (found == nullptr) found = found_value(fields.find("result"));
  } else {
    found = found_value(model::lookup_json_pointer(answer, "/emails/0/email"));
  }
  const auto word = status_word(answer);
  const bool settled = word == "NOT_FOUND" || word == "DEBITED_NOT_FOUND" ||
                       ((word == "FOUND" || word == "DEBITED") && found != nullptr);
  const json::Value* success = fields.find("success");
  const bool successful = success == nullptr || (success->is_bool() && success->as_bool());
  if (status < 200 || status > 299 || !settled || !successful) return refused();
  return {};
}

std::optional<ProviderErrorClass> icypeas_error_class(const json::Value& answer) {
  if (!answer.is_object()) return std::nullopt;
  const json::Value* success = answer.as_object().find("success");
  if (success != nullptr && success->is_bool() && !success->as_bool() &&
      answer.as_object().contains("validationErrors")) {
    return ProviderErrorClass::InvalidInput;
  }
  const auto word = status_word(answer);
  if (!word) return std::nullopt;
  if (*word == "NONE" || *word == "SCHEDULED" || *word == "IN_PROGRESS") return ProviderErrorClass::ProviderUnavailable;
  if (*word == "BAD_INPUT" || *word == "NOT_FOUND" || *word == "DEBITED_NOT_FOUND") {
    return ProviderErrorClass::InvalidInput;
  }
  if (*word == "INSUFFICIENT_FUNDS") return ProviderErrorClass::PaymentRequired;
  return std::nullopt;
}

connector_kit::ProviderErrorClass IcypeasProvider::declared_error_class(std::optional<std::uint16_t> status,
                                                                        const json::Value* answer) const {
  if (answer != nullptr) {
    if (auto own = icypeas_error_class(*answer)) return *own;
  }
  return DeclaredProvider::declared_error_class(status, answer);
}

model::ModelResult<std::optional<json::Value>> IcypeasProvider::build_body(std::string_view method_id,
                                                                           const json::Value& inputs) const {
  return icypeas_request_body(method_id, inputs);
}

model::ModelResult<void> IcypeasProvider::check_answer(std::string_view method_id, std::uint16_t status,
                                                       const json::Value& answer) const {
  return check_icypeas_answer(method_id, status, answer);
}

}  // namespace korvell::connectors
