// OpenAI's Responses API: the request body comes from code, and answers are
// read here into {"text", "json", "sources", "usage", "cost_usd",
// "cost_estimate", "provider", "operation"}. The stored copy of an answer
// leaves out the encrypted reasoning and the search sources, and the record's
// "text" and "usage" win over OpenAI's own members of those names.
#pragma once

#include "connectors/declared/declared_provider.hpp"

namespace korvell::connectors {

model::ModelResult<void> check_openai_input(std::string_view method_id, const json::Value& inputs);
model::ModelResult<json::Value> openai_request_body(std::string_view method_id, const json::Value& inputs);
model::ModelResult<json::Value> openai_answer(std::string_view method_id, const json::Value& answer);

class OpenAiProvider final : public DeclaredProvider {
 public:
  using DeclaredProvider::DeclaredProvider;

  model::ModelResult<json::Value> checked_result_from_answer(std::string_view method_id, std::uint16_t status,
                                                             const json::Value& answer,
                                                             const json::Value& inputs) const override;
  std::vector<std::string> stored_omissions() const override;
  std::vector<std::pair<std::string, std::optional<std::string>>> preferred_body_keys() const override;

 protected:
  model::ModelResult<void> check_input(std::string_view method_id, const json::Value& inputs) const override;
  model::ModelResult<std::optional<json::Value>> build_body(std::string_view method_id,
                                                            const json::Value& inputs) const override;
  model::ModelResult<void> check_answer(std::string_view method_id, std::uint16_t status,
                                        const json::Value& answer) const override;
  model::ModelResult<std::optional<json::Value>> shape_answer(std::string_view method_id, std::uint16_t status,
                                                              const json::Value& answer) const override;
};

}  // namespace korvell::connectors
