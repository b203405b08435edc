#include "model/type_change_tally.hpp"

#include <gtest/gtest.h>

namespace korvell::model {
namespace {

const CellCoercion kFailed{CellCoercion::NotConvertible{}};
const CellCoercion kEmptied{CellCoercion::Empty{}};
const CellCoercion kConverted{CellValue::number(1)};

// Feeds outcomes given as letters: f failed, c converted, e emptied; record
// ids are the letter and its position.
TypeChangePreview feed(std::string_view outcomes) {
  TypeChangeTally tally;
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    const auto& outcome = outcomes[i] == 'f' ? kFailed : outcomes[i] == 'c' ? kConverted : kEmptied;
    type_change_tally_add(tally, std::string(1, outcomes[i]) + std::to_string(i), CellValue::text("v"), outcome);
  }
  return type_change_tally_finish(std::move(tally));
}

std::vector<std::string> ids(const TypeChangePreview& p) {
  std::vector<std::string> out;
  for (const auto& s : p.samples) out.push_back(s.record_id);
  return out;
}

TEST(TypeChangeTally, SamplesAndCounts) {
  struct Case {
    std::string_view outcomes;
    std::vector<std::string> samples;
    std::uint64_t converted, not_convertible, emptied;
  };
  const Case cases[] = {
      {"fcffcfcfff", {"f0", "f2", "f3", "f5", "f7"}, 3, 7, 0},
      {"cfccccccccfcc", {"f1", "f10", "c0", "c2", "c3"}, 11, 2, 0},
      {"eee", {}, 0, 0, 3},
      {"", {}, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const auto preview = feed(c.outcomes);
    EXPECT_EQ(ids(preview), c.samples) << c.outcomes;
    EXPECT_EQ(preview.converted, c.converted) << c.outcomes;
    EXPECT_EQ(preview.not_convertible, c.not_convertible) << c.outcomes;
    EXPECT_EQ(preview.emptied, c.emptied) << c.outcomes;
  }
}

}  // namespace
}  // namespace korvell::model
