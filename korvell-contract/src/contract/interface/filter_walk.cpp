#include "contract/interface/filter_walk.hpp"

#include <algorithm>

namespace korvell::contract {

FilterConditionWalk::FilterConditionWalk(const model::FilterGroup& root) { frames_.push_back(Frame{&root}); }

const model::FilterCondition* FilterConditionWalk::next() {
  while (!frames_.empty()) {
    Frame& top = frames_.back();
    if (top.next_item < top.group->items.size()) return &top.group->items[top.next_item++];
    if (top.next_group < top.group->groups.size()) {
      const model::FilterGroup* sub = &top.group->groups[top.next_group++];
      frames_.push_back(Frame{sub});  // invalidates `top`
      continue;
    }
    frames_.pop_back();
  }
  return nullptr;
}

void FilterConditionWalk::skip(std::size_t n) {
  for (std::size_t i = 0; i < n && next() != nullptr; ++i) {
  }
}

const model::FilterCondition* FilterConditionWalk::nth(std::size_t n) {
  skip(n);
  return next();
}

FilterConditionWalk all_filter_conditions(const model::FilterGroup& group) { return FilterConditionWalk(group); }

}  // namespace korvell::contract
