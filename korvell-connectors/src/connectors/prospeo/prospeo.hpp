// Prospeo: the look-up inputs travel nested under "data" beside the e-mail
// and mobile flags; an answer counts when it is a clean no-match or a
// well-formed match; Prospeo's "error_code" names the error class before the
// HTTP status does.
#pragma once

#include "connectors/declared/declared_provider.hpp"

namespace korvell::connectors {

// Invalid "prospeo operation" for a method id outside Prospeo's four.
model::ModelResult<json::Value> prospeo_request_body(std::string_view method_id, const json::Value& inputs);
// Invalid "prospeo response" for any other answer.
model::ModelResult<void> check_prospeo_answer(std::string_view method_id, std::uint16_t status,
                                              const json::Value& answer);
std::optional<connector_kit::ProviderErrorClass> prospeo_error_class(const json::Value& answer);

class ProspeoProvider final : public DeclaredProvider {
 public:
  using DeclaredProvider::DeclaredProvider;
  connector_kit::ProviderErrorClass declared_error_class(std::optional<std::uint16_t> status,
                                                         const json::Value* answer) const override;

 protected:
  model::ModelResult<std::optional<json::Value>> build_body(std::string_view method_id,
                                                            const json::Value& inputs) const override;
  model::ModelResult<void> check_answer(std::string_view method_id, std::uint16_t status,
                                        const json::Value& answer) const override;
};

}  // namespace korvell::connectors
