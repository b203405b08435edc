// Serper's web, map and review searches: bodies come from code, row answers
// keep a bounded list that fits one cell with the top result's fields lifted
// beside it, list imports keep Serper's list, and the next page follows the
// page number or the review cursor.
#pragma once

#include "connectors/declared/declared_provider.hpp"

namespace korvell::connectors {

inline constexpr std::size_t kSerperCellBudgetBytes = 24'576;

model::ModelResult<json::Value> serper_request_body(std::string_view method_id, const json::Value& inputs);
// "rating", "snippet" (else "text"), "isoDate" and "author" (the value at
// "/user/name", else "author"), each only when the review has it.
json::Value serper_compact_review(const json::Value& review);
// None for a method outside Serper's six.
std::optional<json::Value> shape_serper_answer(std::string_view method_id, const json::Value& answer);
model::ModelResult<NextPage> serper_next_page(connector_kit::Pagination style, const ListPageToken& current,
                                              const json::Value& answer);

class SerperProvider final : public DeclaredProvider {
 public:
  using DeclaredProvider::DeclaredProvider;

 protected:
  model::ModelResult<std::optional<json::Value>> build_body(std::string_view method_id,
                                                            const json::Value& inputs) const override;
  model::ModelResult<std::optional<json::Value>> shape_answer(std::string_view method_id, std::uint16_t status,
                                                              const json::Value& answer) const override;
  model::ModelResult<std::optional<NextPage>> next_page(connector_kit::Pagination style, const ListPageToken& current,
                                                        const json::Value& answer) const override;
};

}  // namespace korvell::connectors
