// Parallel's web search: the request body comes from code (the queries, the
// optional objective and mode, the result count capped at ten), and answers
// come back as the results list with every excerpt cut to 4,000 bytes.
#pragma once

#include "connectors/declared/declared_provider.hpp"

namespace korvell::connectors {

model::ModelResult<json::Value> parallel_request_body(const json::Value& inputs);
// Invalid "parallel response" for an error answer or one without "results".
model::ModelResult<json::Value> parallel_answer(const json::Value& answer);

class ParallelProvider final : public DeclaredProvider {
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
