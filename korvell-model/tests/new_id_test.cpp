#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "model/identifier.hpp"
#include "model/new_id.hpp"
#include "model/select_choices.hpp"

namespace korvell::model {
namespace {

TEST(NewId, PrefixUnderscoreAndThirtyTwoHexDigits) {
  struct Case {
    ModelResult<std::string> (*make)();
    const char* shape;
  };
  const Case cases[] = {
      {[] { return new_prefixed_id("view"); }, "view_[0-9a-f]{32}"},
      {new_choice_id, "choice_[0-9a-f]{32}"},
  };
  for (const auto& c : cases) {
    auto first = c.make();
    auto second = c.make();
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(std::regex_match(*first, std::regex(c.shape))) << *first;
    EXPECT_TRUE(is_valid_identifier(*first)) << *first;
    EXPECT_NE(*first, *second);
  }
}

}  // namespace
}  // namespace korvell::model
