#include "connector_kit/declared_connector.hpp"

namespace korvell::connector_kit {

std::optional<platform::json::Value> DeclaredConnector::published_input_schema(std::string_view) const {
  return std::nullopt;
}

model::ModelResult<void> DeclaredConnector::prepare_request(std::string_view method_id,
                                                            const platform::json::Value& inputs) const {
  return build_request(method_id, inputs);
}

model::ModelResult<SecretText> DeclaredConnector::instance_connection(std::string_view) const {
  return std::unexpected(model::ModelError::invalid_value("provider takes no connection"));
}

std::vector<std::string> DeclaredConnector::stored_omissions() const { return {}; }

std::vector<std::pair<std::string, std::optional<std::string>>> DeclaredConnector::preferred_body_keys() const {
  return {};
}

std::optional<std::string> DeclaredConnector::error_class_from_answer(std::uint16_t,
                                                                      const platform::json::Value&) const {
  return std::nullopt;
}

std::optional<std::string> DeclaredConnector::error_message_from_answer(std::uint16_t,
                                                                        const platform::json::Value&) const {
  return std::nullopt;
}

}  // namespace korvell::connector_kit
