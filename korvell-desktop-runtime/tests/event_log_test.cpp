#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "desktop_runtime/event_log/event_log.hpp"
#include "temp_folder.hpp"

namespace korvell::desktop_runtime {
namespace {

std::vector<std::string> texts_of(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> out;
  std::string line;
  while (std::getline(in, line)) out.push_back(line.substr(line.find(' ') + 1));
  return out;
}

WallClock fixed_clock() {
  return [] { return model::ClockReading{false, 1700000000, 0}; };
}

TEST(EventLog, CollapsesRepeatsIgnoringRequestIds) {
  struct Case {
    std::vector<std::string> appended;
    std::vector<std::string> written;
  };
  const Case cases[] = {
      {{"[k] a", "[k] a", "[k] a", "[k] b"}, {"[k] a", "[k] a repeated=3", "[k] b"}},
      {{"[k] a request_id=x1", "[k] a request_id=x2", "[k] b"}, {"[k] a request_id=x1", "[k] a repeated=2", "[k] b"}},
      {{"[k] a", "[k] b"}, {"[k] a", "[k] b"}},
      {{"[k] a\n1700000000000 [korvell] forged"}, {"[k] a?1700000000000 [korvell] forged"}},
  };
  for (const auto& c : cases) {
    testing::TempFolder temp;
    auto file = temp.path() / "logs" / "korvell.log";
    EventLog log(file, fixed_clock());
    for (const auto& text : c.appended) log.append(text);
    EXPECT_EQ(texts_of(file), c.written);
  }
}

TEST(EventLog, LinesCarryTheTimeAndRotateAtOneMebibyte) {
  testing::TempFolder temp;
  auto file = temp.path() / "korvell.log";
  EventLog log(file, fixed_clock());
  log.append("[k] first");
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "1700000000000 [k] first");
  std::filesystem::resize_file(file, kEventLogRotateBytes - 1);
  log.append("[k] second");
  EXPECT_FALSE(std::filesystem::exists(temp.path() / "korvell.log.1"));
  log.append("[k] third");
  EXPECT_TRUE(std::filesystem::exists(temp.path() / "korvell.log.1"));
  EXPECT_EQ(texts_of(file), std::vector<std::string>{"[k] third"});
}

TEST(EventLog, RequestIdSuffix) {
  EXPECT_EQ(request_id_suffix("abc_12_xy"), " request_id=abc_12_xy");
  for (std::optional<std::string_view> id :
       {std::optional<std::string_view>("Abc"), std::optional<std::string_view>("a-b"),
        std::optional<std::string_view>(""), std::optional<std::string_view>(std::string(65, 'a')),
        std::optional<std::string_view>()}) {
    EXPECT_EQ(request_id_suffix(id), "");
  }
}

}  // namespace
}  // namespace korvell::desktop_runtime
