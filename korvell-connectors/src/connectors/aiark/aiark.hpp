// AI Ark: its searches take whole filter objects, count pages from zero,
// hold at most 100 rows a page and never more than 10,000 rows of one
// search, so the body is built here and paging stops before the 10,000th
// row; a key whose plan lacks API access is told apart from other refusals.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "connectors/declared/declared_provider.hpp"

namespace korvell::connectors {

// The default for an absent or null value; invalid "aiark search input" for
// anything but a whole number.
model::ModelResult<std::int64_t> aiark_integer_input(const json::Value& inputs, std::string_view key,
                                                     std::int64_t fallback);
// None for every method but the two searches.
model::ModelResult<std::optional<json::Value>> aiark_search_body(std::string_view method_id, const json::Value& inputs);
// The end of the import, or none (the declared paging decides).
std::optional<NextPage> aiark_next_page(connector_kit::Pagination style, const json::Value& answer);
// "plan_without_api_access" for a 403 with AI Ark's sentence; none otherwise.
std::optional<std::string> aiark_error_class(std::uint16_t status, const json::Value& answer);

class AiArkProvider final : public DeclaredProvider {
 public:
  using DeclaredProvider::DeclaredProvider;
  std::optional<std::string> error_class_from_answer(std::uint16_t status, const json::Value& answer) const override;

 protected:
  model::ModelResult<std::optional<json::Value>> build_body(std::string_view method_id,
                                                            const json::Value& inputs) const override;
  model::ModelResult<std::optional<NextPage>> next_page(connector_kit::Pagination style, const ListPageToken& current,
                                                        const json::Value& answer) const override;
};

}  // namespace korvell::connectors
