// Exa's connector: its bodies come from exa_request_body, and its answers are
// checked and shaped by read_exa_answer before the declared rules classify
// the shaped record.
#pragma once

#include "connectors/declared/declared_provider.hpp"

namespace korvell::connectors {

class ExaProvider final : public DeclaredProvider {
 public:
  using DeclaredProvider::DeclaredProvider;

 protected:
  model::ModelResult<std::optional<json::Value>> build_body(std::string_view method_id,
                                                            const json::Value& inputs) const override;
  model::ModelResult<void> check_answer(std::string_view method_id, std::uint16_t status,
                                        const json::Value& answer) const override;
  model::ModelResult<std::optional<json::Value>> shape_answer(std::string_view method_id, std::uint16_t status,
                                                              const json::Value& answer) const override;
};

}  // namespace korvell::connectors
