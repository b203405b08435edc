#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage/history/sync/run_options_json.hpp"

namespace korvell::storage::json_forms {
namespace {

using model::EnrichmentRunMode;

TEST(RunOptionsJson, ReadsAndWritesCanonically) {
  struct Case {
    std::string input;
    EnrichmentRunMode mode;
    std::string written;
  };
  const std::vector<Case> cases = {
      {R"({"force":true,"mode":{"count":3,"kind":"first"}})",
       {EnrichmentRunMode::First{3}},
       R"({"mode":{"kind":"first","count":3},"force":true,"predicate_id":null})"},
      {R"({"mode":{"kind":"range","start":2,"end":2},"force":false,"predicate_id":null})",
       {EnrichmentRunMode::Range{2, 2}},
       R"({"mode":{"kind":"range","start":2,"end":2},"force":false,"predicate_id":null})"},
      {R"({"mode":{"kind":"range","start":3,"end":1},"force":false})",
       {EnrichmentRunMode::Range{3, 1}},
       R"({"mode":{"kind":"range","start":3,"end":1},"force":false,"predicate_id":null})"},
      {R"({"mode":{"kind":"all","count":9},"force":false,"record_ids":["a"],"x":1})",
       {EnrichmentRunMode::All{}},
       R"({"mode":{"kind":"all"},"force":false,"predicate_id":null})"},
      {R"({"mode":{"kind":"record","record_id":"r1"},"force":false,"predicate_id":"p"})",
       {EnrichmentRunMode::Record{"r1"}},
       R"({"mode":{"kind":"record","record_id":"r1"},"force":false,"predicate_id":"p"})"},
      {R"({"mode":{"kind":"first","count":18446744073709551615},"force":false})",
       {EnrichmentRunMode::First{18446744073709551615ull}},
       R"({"mode":{"kind":"first","count":18446744073709551615},"force":false,"predicate_id":null})"},
  };
  for (const auto& c : cases) {
    auto options = run_options_from_json(c.input);
    ASSERT_TRUE(options) << c.input << ": " << options.error().to_string();
    EXPECT_EQ(options->mode, c.mode) << c.input;
    EXPECT_FALSE(options->record_ids);
    EXPECT_EQ(serialize_run_options(*options), c.written);
    EXPECT_EQ(serialize_run_options(*run_options_from_json(c.written)), c.written);
  }
}

TEST(RunOptionsJson, Refusals) {
  struct Case {
    std::string input;
    std::string message;
  };
  const std::vector<Case> cases = {
      {R"({"mode":{"count":1},"force":true})", "missing field `kind`"},
      {R"({"mode":{"kind":"First","count":1},"force":true})",
       "unknown variant `First`, expected one of `first`, `range`, `all`, `record`"},
      {R"({"mode":{"kind":"first"},"force":true})", "missing field `count`"},
      {R"({"mode":{"kind":"range"},"force":true})", "missing field `start`"},
      {R"({"mode":{"kind":"range","start":1},"force":true})", "missing field `end`"},
      {R"({"mode":{"kind":"record"},"force":true})", "missing field `record_id`"},
      {R"({"mode":{"kind":"record","record_id":5},"force":true})", "invalid type: number, expected a string"},
      {R"({})", "missing field `mode`"},
      {R"({"mode":{"kind":"all"}})", "missing field `force`"},
      {R"({"mode":{"kind":"all","kind":"all"},"force":true})", "duplicate field `kind`"},
      {R"({"mode":{"kind":"first","count":1,"count":2},"force":true})", "duplicate field `count`"},
      {R"({"mode":{"kind":"all"},"force":true,"force":true})", "duplicate field `force`"},
      {R"({"mode":{"kind":"first","count":2.0},"force":true})", "invalid type: floating point `2.0`, expected u64"},
      {R"({"mode":{"kind":"first","count":-1},"force":true})", "invalid value: integer `-1`, expected u64"},
      {R"({"mode":{"kind":"first","count":"1"},"force":true})", "invalid type: string \"1\", expected u64"},
      {R"({"mode":["all"],"force":true})", "invalid type: sequence, expected internally tagged enum EnrichmentRunMode"},
      {R"({"mode":{"kind":"all"},"force":"yes"})", "invalid type: string \"yes\", expected a boolean"},
  };
  for (const auto& c : cases) {
    auto options = run_options_from_json(c.input);
    ASSERT_FALSE(options) << c.input;
    EXPECT_EQ(options.error().message, c.message) << c.input;
  }
}

}  // namespace
}  // namespace korvell::storage::json_forms
