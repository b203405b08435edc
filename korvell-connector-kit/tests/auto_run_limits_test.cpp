#include <gtest/gtest.h>

#include "connector_kit/auto_run_limits.hpp"

namespace korvell::connector_kit {
namespace {

AutoRunLimits good_limits() { return AutoRunLimits{"view_1", {"fld_a", "fld_b"}, 10, 100, 50, 1000}; }

TEST(AutoRunLimits, EveryRuleGivesTheSameError) {
  struct Case {
    const char* what;
    void (*change)(AutoRunLimits&);
    std::size_t min_fields;
    bool ok;
  };
  const Case cases[] = {
      {"good", [](AutoRunLimits&) {}, kCloudMinAutoRunFields, true},
      {"60 fields",
       [](AutoRunLimits& l) {
         l.field_ids.clear();
         for (int i = 0; i < 60; ++i) l.field_ids.push_back("f" + std::to_string(i));
       },
       kCloudMinAutoRunFields, true},
      {"61 fields",
       [](AutoRunLimits& l) {
         l.field_ids.clear();
         for (int i = 0; i < 61; ++i) l.field_ids.push_back("f" + std::to_string(i));
       },
       kCloudMinAutoRunFields, false},
      {"no fields locally", [](AutoRunLimits& l) { l.field_ids.clear(); }, kLocalMinAutoRunFields, true},
      {"no fields for the cloud", [](AutoRunLimits& l) { l.field_ids.clear(); }, kCloudMinAutoRunFields, false},
      {"repeated field", [](AutoRunLimits& l) { l.field_ids.push_back("fld_a"); }, 0, false},
      {"field with a hyphen", [](AutoRunLimits& l) { l.field_ids[1] = "fld-b"; }, 0, false},
      {"field of 65 bytes", [](AutoRunLimits& l) { l.field_ids[1] = std::string(65, 'f'); }, 0, false},
      {"field of 64 bytes", [](AutoRunLimits& l) { l.field_ids[1] = std::string(64, 'f'); }, 0, true},
      {"empty view", [](AutoRunLimits& l) { l.view_id = ""; }, 0, false},
      {"batch 0", [](AutoRunLimits& l) { l.max_rows_per_batch = 0; }, 0, false},
      {"batch 101", [](AutoRunLimits& l) { l.max_rows_per_batch = 101; }, 0, false},
      {"day under batch", [](AutoRunLimits& l) { l.max_rows_per_day = 9; }, 0, false},
      {"day over a million", [](AutoRunLimits& l) { l.max_rows_per_day = 1'000'001; }, 0, false},
      {"no credits",
       [](AutoRunLimits& l) {
         l.max_credits_per_batch = 0;
         l.max_credits_per_day = 0;
       },
       0, true},
      {"credits per day under batch", [](AutoRunLimits& l) { l.max_credits_per_day = 99; }, 0, false},
      {"credits per batch too high",
       [](AutoRunLimits& l) {
         l.max_credits_per_batch = 10'000'001;
         l.max_credits_per_day = 20'000'000;
       },
       0, false},
      {"credits per day too high", [](AutoRunLimits& l) { l.max_credits_per_day = 100'000'001; }, 0, false},
  };
  for (const auto& c : cases) {
    AutoRunLimits limits = good_limits();
    c.change(limits);
    const auto result = check_auto_run_limits(limits, c.min_fields);
    if (c.ok) {
      EXPECT_TRUE(result) << c.what;
    } else {
      EXPECT_EQ(result.error(), model::ModelError::invalid_value("auto-run policy")) << c.what;
    }
  }
}

TEST(AutoRunLimits, StatesReadBack) {
  using K = AutoRunState::Kind;
  EXPECT_EQ(parse_auto_run_state("paused_until_reset", std::nullopt), (AutoRunState{K::PausedUntilReset, ""}));
  EXPECT_EQ(parse_auto_run_state("refused", "budget"), (AutoRunState{K::Refused, "budget"}));
  EXPECT_FALSE(parse_auto_run_state("refused", std::nullopt));
  EXPECT_FALSE(parse_auto_run_state("active", "why"));
  EXPECT_FALSE(parse_auto_run_state("Active", std::nullopt));
  EXPECT_FALSE(parse_auto_run_state("", std::nullopt));
  for (auto kind :
       {K::Active, K::Disabled, K::Expired, K::BacklogExceeded, K::ConfigurationChanged, K::PausedUntilReset}) {
    EXPECT_EQ(parse_auto_run_state(auto_run_state_text(kind), std::nullopt)->kind, kind);
  }
}

}  // namespace
}  // namespace korvell::connector_kit
