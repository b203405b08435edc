#include "model/filter_spec.hpp"

#include <algorithm>
#include <array>

namespace korvell::model {

namespace {

constexpr std::array<std::string_view, kFilterOperatorCount> kOperatorNames = {
    "is_empty",    "is_not_empty", "is",          "is_not",       "contains",    "does_not_contain",
    "starts_with", "ends_with",    "domain_is",   "is_any_of",    "is_none_of",  "eq",
    "ne",          "lt",           "lte",         "gt",           "gte",         "is_true",
    "is_false",    "before",       "after",       "on_or_before", "on_or_after", "between",
    "has_any_of",  "has_all_of",   "has_none_of", "is_exactly",   "found_by",
};

constexpr std::array<std::string_view, 10> kValueKindNames = {
    "text",        "number", "boolean", "text_list",  "number_range",
    "number_list", "none",   "date",    "date_range", "relative_date",
};

}  // namespace

std::span<const std::string_view> filter_operator_names() { return kOperatorNames; }

std::string_view filter_operator_name(FilterOperator op) { return kOperatorNames[static_cast<std::size_t>(op)]; }

std::string_view filter_combinator_name(FilterCombinator c) { return c == FilterCombinator::And ? "and" : "or"; }

std::span<const std::string_view> filter_value_kind_names() { return kValueKindNames; }

std::string_view filter_value_kind_name(FilterValue::Kind kind) {
  return kValueKindNames[static_cast<std::size_t>(kind)];
}

bool filter_is_empty(const FilterGroup& group) {
  return group.items.empty() && std::all_of(group.groups.begin(), group.groups.end(),
                                            [](const FilterGroup& sub) { return filter_is_empty(sub); });
}

bool filter_is_empty(const FilterSpec& filter) { return filter_is_empty(filter.root); }

std::size_t filter_group_depth(const FilterGroup& group) {
  std::size_t deepest = 0;
  for (const FilterGroup& sub : group.groups) deepest = std::max(deepest, filter_group_depth(sub));
  return 1 + deepest;
}

}  // namespace korvell::model
