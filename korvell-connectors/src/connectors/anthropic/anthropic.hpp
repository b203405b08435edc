// Anthropic's Messages API: the request body and version header come from
// code, and answers are read here into {"json", "text", "output", "sources",
// "usage", "cost_usd", "cost_estimate"}. Parallel reuses the answer-hook form.
#pragma once

#include <cstdint>

#include "connectors/declared/declared_provider.hpp"

namespace korvell::connectors {

inline constexpr std::uint64_t kAnthropicDefaultMaxTokens = 4096;

// Absent, null or blank: 3; otherwise a whole number from 1 to 5; else
// invalid "max_searches".
model::ModelResult<std::uint64_t> max_searches_input(const json::Value& inputs);
model::ModelResult<void> check_anthropic_input(std::string_view method_id, const json::Value& inputs);
model::ModelResult<json::Value> anthropic_request_body(std::string_view method_id, const json::Value& inputs);
model::ModelResult<json::Value> anthropic_answer(const json::Value& answer);

class AnthropicProvider final : public DeclaredProvider {
 public:
  using DeclaredProvider::DeclaredProvider;

  model::ModelResult<json::Value> checked_result_from_answer(std::string_view method_id, std::uint16_t status,
                                                             const json::Value& answer,
                                                             const json::Value& inputs) const override;

 protected:
  model::ModelResult<void> check_input(std::string_view method_id, const json::Value& inputs) const override;
  model::ModelResult<std::optional<json::Value>> build_body(std::string_view method_id,
                                                            const json::Value& inputs) const override;
  std::vector<std::pair<std::string, std::string>> request_headers() const override;
  model::ModelResult<void> check_answer(std::string_view method_id, std::uint16_t status,
                                        const json::Value& answer) const override;
  model::ModelResult<std::optional<json::Value>> shape_answer(std::string_view method_id, std::uint16_t status,
                                                              const json::Value& answer) const override;
};

}  // namespace korvell::connectors
