#include "model/filter_operator_name.hpp"

#include <gtest/gtest.h>

namespace korvell::model {
namespace {

TEST(MatchFilterOperatorName, ExactNamesOnly) {
  EXPECT_EQ(match_filter_operator_name("is_empty"), FilterOperator::IsEmpty);
  EXPECT_EQ(match_filter_operator_name("domain_is"), FilterOperator::DomainIs);
  EXPECT_EQ(match_filter_operator_name("found_by"), FilterOperator::FoundBy);
  for (std::size_t i = 0; i < kFilterOperatorCount; ++i) {
    auto op = static_cast<FilterOperator>(i);
    EXPECT_EQ(match_filter_operator_name(filter_operator_name(op)), op);
  }
  for (std::string_view refused : {"Is", "is ", "", "isEmpty", "equals"}) {
    EXPECT_FALSE(match_filter_operator_name(refused)) << refused;
  }
  auto e = match_filter_operator_name("equals");
  EXPECT_EQ(e.error().message,
            "unknown variant `equals`, expected one of `is_empty`, `is_not_empty`, `is`, `is_not`, "
            "`contains`, `does_not_contain`, `starts_with`, `ends_with`, `domain_is`, `is_any_of`, "
            "`is_none_of`, `eq`, `ne`, `lt`, `lte`, `gt`, `gte`, `is_true`, `is_false`, `before`, "
            "`after`, `on_or_before`, `on_or_after`, `between`, `has_any_of`, `has_all_of`, "
            "`has_none_of`, `is_exactly`, `found_by`");
}

}  // namespace
}  // namespace korvell::model
