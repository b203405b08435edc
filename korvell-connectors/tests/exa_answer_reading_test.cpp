#include "connectors/exa/answer_reading.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/json/read.hpp"
#include "platform/json/write.hpp"

namespace korvell::connectors::exa {
namespace {

namespace json = platform::json;

json::Value parse(std::string_view text) { return *json::parse(text); }

std::string read(std::string_view operation, const json::Value& answer) {
  auto out = read_exa_answer(operation, answer);
  if (!out) return "error: " + out.error().message();
  return json::write(json::Value(*out));
}

struct Case {
  std::string_view name;
  std::string_view operation;
  std::string answer;
  std::string expected;
};

TEST(ExaAnswerReading, ReshapesEachOperation) {
  const Case cases[] = {
      {"answer with an object and no citations", "answer", R"({"answer": {"x": 1}})",
       R"({"answer":{"x":1},"sources":[]})"},
      {"answer sources trimmed, once, http(s) only", "answer",
       R"({"answer": "yes", "citations": [{"url": " https://a.test/x "}, {"url": "https://a.test/x"},
          {"url": "ftp://a.test"}, {"url": 3}, "text", {"title": "no url"}]})",
       R"({"answer":"yes","sources":["https://a.test/x"]})"},
      {"answer that is a number", "answer", R"({"answer": 3})", "error: invalid exa response"},
      {"search rows keep text, numbers and null", "search",
       R"({"results": [{"score": 0.5, "author": true, "url": "https://a.test", "title": null, "extra": 1}, "text", 3]})",
       R"({"results":[{"url":"https://a.test","title":null,"score":0.5},{},{}]})"},
      {"search without results", "search", R"({"results": {}})", "error: invalid exa response"},
      {"contents of the first result only", "contents",
       R"({"results": [{"url": "https://a.test", "title": "A", "text": "t", "summary": "s", "subpages": ["x", {"url": "u"}]},
          {"url": "https://b.test"}], "statuses": [{"status": "error", "id": "https://a.test"}]})",
       R"({"url":"https://a.test","title":"A","text":"t","summary":"s","subpages":[{},{"url":"u"}]})"},
      {"crawl failure", "contents",
       R"({"results": [], "statuses": [{"status": "success"}, {"status": "error", "id": "https://a.test",
          "error": {"tag": "CRAWL_NOT_FOUND"}}]})",
       R"({"url":"https://a.test","error_tag":"CRAWL_NOT_FOUND"})"},
      {"crawl failure without a tag", "contents", R"({"statuses": [{"status": "error", "id": "https://a.test"}]})",
       R"({"url":"https://a.test","error_tag":"CRAWL_UNKNOWN_ERROR"})"},
      {"only statuses without an error", "contents", R"({"statuses": []})", "{}"},
      {"empty results", "contents", R"({"results": []})", "{}"},
      {"neither results nor statuses", "contents", "{}", "error: invalid exa response"},
      {"contents that is no object", "contents", "[]", "error: invalid exa response"},
      {"operation in another case", "Answer", R"({"answer": "x"})", "error: invalid exa operation"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read(c.operation, parse(c.answer)), c.expected) << c.name;
  }
}

TEST(ExaAnswerReading, LongTextsAreCutAtCharacterBoundaries) {
  const std::string two_byte_title(1500, 'x');
  std::string title;
  for (int i = 0; i < 1500; ++i) title += "\xC3\xA9";  // 3000 bytes
  json::Object result{{"title", title}, {"text", std::string(70000, 'a')}};
  json::Array subpages;
  for (int i = 0; i < 15; ++i) subpages.emplace_back(json::Object{{"text", std::string(9000, 'b')}});
  result.set("subpages", json::Value(std::move(subpages)));

  auto search = read_exa_answer("search", json::Value(json::Object{{"results", json::Array{result}}}));
  ASSERT_TRUE(search.has_value());
  const std::string& cut = search->find("results")->as_array()[0].get("title")->as_string();
  EXPECT_EQ(cut.size(), 2048u);

  auto contents = read_exa_answer("contents", json::Value(json::Object{{"results", json::Array{result}}}));
  ASSERT_TRUE(contents.has_value());
  EXPECT_EQ(contents->find("text")->as_string().size(), 60000u);
  const json::Array& kept = contents->find("subpages")->as_array();
  ASSERT_EQ(kept.size(), 10u);
  EXPECT_EQ(kept[0].get("text")->as_string().size(), 8000u);

  std::string tag;
  for (int i = 0; i < 50; ++i) tag += "\xC3\xA9";  // 100 bytes
  auto failure = read_exa_answer(
      "contents",
      json::Value(json::Object{
          {"statuses", json::Array{json::Object{{"status", "error"}, {"error", json::Object{{"tag", tag}}}}}}}));
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->find("error_tag")->as_string().size(), 64u);
}

TEST(ExaAnswerReading, SourcesStopAtTen) {
  std::vector<std::string> sources;
  for (int i = 0; i < 12; ++i) {
    const json::Value url("http://site" + std::to_string(i) + ".test");
    push_source_url(sources, &url);
  }
  ASSERT_EQ(sources.size(), 10u);
  EXPECT_EQ(sources.front(), "http://site0.test");
  EXPECT_EQ(sources.back(), "http://site9.test");

  std::vector<std::string> one;
  const json::Value bare("http://");
  const json::Value too_long("https://" + std::string(2041, 'a'));
  push_source_url(one, &bare);
  push_source_url(one, &too_long);
  push_source_url(one, nullptr);
  EXPECT_EQ(one, std::vector<std::string>{"http://"});
}

}  // namespace
}  // namespace korvell::connectors::exa
