// The filter a user set on an interface page, applied to the query of each
// block of the page: an empty or absent side leaves the other as it is.
#pragma once

#include <optional>

#include "contract/interface/aggregate_spec.hpp"
#include "model/filter_spec.hpp"

namespace korvell::query {

std::optional<model::FilterGroup> combine_filter_groups(const std::optional<model::FilterGroup>& block_filter,
                                                        const std::optional<model::FilterGroup>& page_filter);
contract::AggregateSpec block_query_with_page_filter(const contract::AggregateSpec& spec,
                                                     const model::FilterGroup& page_filter);

}  // namespace korvell::query
