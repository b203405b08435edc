#include "connectors/exa/exa_provider.hpp"

#include "connectors/exa/answer_reading.hpp"
#include "connectors/exa/request_body.hpp"

namespace korvell::connectors {

model::ModelResult<std::optional<json::Value>> ExaProvider::build_body(std::string_view method_id,
                                                                       const json::Value& inputs) const {
  auto body = exa::exa_request_body(method_id, inputs);
  if (!body) return std::unexpected(std::move(body.error()));
  return std::optional<json::Value>(std::move(*body));
}

model::ModelResult<void> ExaProvider::check_answer(std::string_view method_id, std::uint16_t,
                                                   const json::Value& answer) const {
  if (auto read = exa::read_exa_answer(method_id, answer); !read) return std::unexpected(std::move(read.error()));
  return {};
}

model::ModelResult<std::optional<json::Value>> ExaProvider::shape_answer(std::string_view method_id, std::uint16_t,
                                                                         const json::Value& answer) const {
  auto read = exa::read_exa_answer(method_id, answer);
  if (!read) return std::unexpected(std::move(read.error()));
  return std::optional<json::Value>(json::Value(std::move(*read)));
}

}  // namespace korvell::connectors
