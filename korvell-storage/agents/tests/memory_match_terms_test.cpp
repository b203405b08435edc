#include "storage/agents/memory_match_terms.hpp"

#include <gtest/gtest.h>

namespace korvell::storage {
namespace {

TEST(MemoryMatchTerms, WordsBecomeQuotedTerms) {
  struct Case {
    std::string text;
    std::vector<std::string> terms;
  };
  const Case cases[] = {
      {"", {}},
      {" ,.-! \xF0\x9F\x98\x80 ", {}},
      {" cats,, dogs. ", {"\"cats\"", "\"dogs\""}},
      {"don't e-mail snake_case file.txt",
       {"\"don\"", "\"t\"", "\"e\"", "\"mail\"", "\"snake\"", "\"case\"", "\"file\"", "\"txt\""}},
      {"cats OR dogs", {"\"cats\"", "\"OR\"", "\"dogs\""}},
      {"Budget", {"\"Budget\""}},
      {"na\xC3\xAFve \xE6\x9D\xB1\xE4\xBA\xAC x\xC2\xB2 \xE2\x85\xA3 \xD9\xA0\xD9\xA9",
       {"\"na\xC3\xAFve\"", "\"\xE6\x9D\xB1\xE4\xBA\xAC\"", "\"x\xC2\xB2\"", "\"\xE2\x85\xA3\"",
        "\"\xD9\xA0\xD9\xA9\""}},
      {"cafe\xCC\x81s caf\xC3\xA9s", {"\"cafe\"", "\"s\"", "\"caf\xC3\xA9s\""}},  // a combining accent splits
      {"tax tax tax", {"\"tax\"", "\"tax\"", "\"tax\""}},
      {"a\"b", {"\"a\"", "\"b\""}},
      {"1 2 3 4 5 6 7 8 9 10", {"\"1\"", "\"2\"", "\"3\"", "\"4\"", "\"5\"", "\"6\"", "\"7\"", "\"8\""}},
  };
  for (const auto& c : cases) EXPECT_EQ(memory_match_terms(c.text), c.terms) << c.text;
}

TEST(MemoryMatchTerms, LongWordAndExpression) {
  std::string word(5000, 'w');
  EXPECT_EQ(memory_match_terms(word), std::vector<std::string>{"\"" + word + "\""});
  EXPECT_EQ(memory_match_expression(" cats,, dogs. "), "\"cats\" OR \"dogs\"");
  EXPECT_EQ(memory_match_expression("--"), "");
}

}  // namespace
}  // namespace korvell::storage
