// Walks over filter trees: every condition depth first (a group's own items,
// then each sub-group's conditions in turn). The combinator plays no part.
// Emptiness and nesting depth belong to the filter itself (model/filter_spec).
#pragma once

#include <cstddef>
#include <vector>

#include "model/filter_spec.hpp"

namespace korvell::contract {

// Steps through the conditions of a group. Holds one small frame per group it
// has entered; the group must outlive it.
class FilterConditionWalk {
 public:
  explicit FilterConditionWalk(const model::FilterGroup& root);

  // The next condition, or nullptr once every condition was given.
  const model::FilterCondition* next();
  // Passes over up to n conditions.
  void skip(std::size_t n);
  // The n-th condition from here (0 is the next one), as stepping would give it.
  const model::FilterCondition* nth(std::size_t n);

 private:
  struct Frame {
    const model::FilterGroup* group;
    std::size_t next_item = 0;
    std::size_t next_group = 0;
  };
  std::vector<Frame> frames_;
};

FilterConditionWalk all_filter_conditions(const model::FilterGroup& group);
inline const model::FilterCondition* next_filter_condition(FilterConditionWalk& walk) { return walk.next(); }

}  // namespace korvell::contract
