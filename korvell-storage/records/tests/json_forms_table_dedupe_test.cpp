#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage/records/table_dedupe_json.hpp"

namespace korvell::storage::json_forms {
namespace {

TEST(TableDedupeJson, RoundTripsAndRefusesMissingMembers) {
  const std::vector<std::string> texts = {
      R"({"enabled":false,"tiers":[],"keep_newest":false})",
      R"({"enabled":true,"tiers":[["email"],["name","company"]],"keep_newest":true})",
  };
  for (const auto& text : texts) {
    auto read = table_dedupe_from_json(text);
    ASSERT_TRUE(read.has_value()) << read.error().to_string();
    EXPECT_EQ(table_dedupe_to_json(*read), text);
  }
  EXPECT_EQ(table_dedupe_from_json(R"({"tiers":[["a"]],"keep_newest":true,"enabled":true})").value().tiers.at(0).at(0),
            "a");
  EXPECT_EQ(table_dedupe_from_json(R"({"enabled":true,"tiers":[]})").error().message, "missing field `keep_newest`");
  EXPECT_EQ(table_dedupe_from_json(R"({"enabled":true,"tiers":["a"],"keep_newest":true})").error().message,
            "invalid type: string \"a\", expected a sequence");
}

}  // namespace
}  // namespace korvell::storage::json_forms
