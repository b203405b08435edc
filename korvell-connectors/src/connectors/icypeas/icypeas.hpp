// Icypeas: the e-mail finder's body is built from the names and the domain
// or company; an answer counts only once its search is settled (found with
// an address, or not found) and successful; Icypeas's status words and
// validation flag name the error class before the HTTP status does.
#pragma once

#include "connectors/declared/declared_provider.hpp"

namespace korvell::connectors {

// None for every method but "email_finder" (the declared body applies).
model::ModelResult<std::optional<json::Value>> icypeas_request_body(std::string_view method_id,
                                                                    const json::Value& inputs);
// Invalid "icypeas response" for an answer that is not settled and successful.
model::ModelResult<void> check_icypeas_answer(std::string_view method_id, std::uint16_t status,
                                              const json::Value& answer);
std::optional<connector_kit::ProviderErrorClass> icypeas_error_class(const json::Value& answer);

class IcypeasProvider final : public DeclaredProvider {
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
