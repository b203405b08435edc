#include "query/aggregate/page_filter.hpp"

#include "model/filter_spec.hpp"
#include "query/filter/filter_model.hpp"

namespace korvell::query {

namespace {
bool empty(const std::optional<model::FilterGroup>& g) { return !g || model::filter_is_empty(*g); }
}  // namespace

std::optional<model::FilterGroup> combine_filter_groups(const std::optional<model::FilterGroup>& block_filter,
                                                        const std::optional<model::FilterGroup>& page_filter) {
  if (empty(block_filter) && empty(page_filter)) return std::nullopt;
  if (empty(page_filter)) return block_filter;
  if (empty(block_filter)) return page_filter;
  return and_filter_groups(*block_filter, *page_filter);
}

contract::AggregateSpec block_query_with_page_filter(const contract::AggregateSpec& spec,
                                                     const model::FilterGroup& page_filter) {
  contract::AggregateSpec out = spec;
  if (model::filter_is_empty(page_filter)) return out;
  std::optional<model::FilterGroup> block;
  if (spec.filter) block = spec.filter->root;
  auto combined = combine_filter_groups(block, page_filter);
  if (combined)
    out.filter = model::FilterSpec{std::move(*combined)};
  else
    out.filter.reset();
  return out;
}

}  // namespace korvell::query
