// Serper: bodies, row answers bounded to one cell, list-import records and
// the next page by number or review cursor.
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "connector_fixture.hpp"
#include "connectors/registry/connector_registry.hpp"
#include "connectors/serper/serper.hpp"

namespace korvell::connectors {
namespace {

namespace kit = connector_kit;
using testing::compact;
using testing::error_text;
using testing::json_of;

std::shared_ptr<const kit::DeclaredConnector> serper() {
  static const auto registry = build_connector_registry(std::nullopt);
  for (const auto& [id, entry] : registry) {
    if (id == "serper") return entry;
  }
  ADD_FAILURE() << "no serper";
  return nullptr;
}

std::string body_of(std::string_view method, std::string_view inputs) {
  auto request = serper()->full_request(method, json_of(inputs));
  if (!request) return error_text(request.error());
  const auto* body = std::get_if<json::Value>(&request->body);
  return body == nullptr ? "-" : compact(*body);
}

std::string record_of(std::string_view method, const std::string& answer) {
  auto out = serper()->result_from_answer(method, 200, json_of(answer));
  return out ? compact(*out) : error_text(out.error());
}

struct Case {
  std::string_view method;
  std::string input;
  std::string expected;
};

TEST(SerperHooks, Bodies) {
  const Case cases[] = {
      {"search", R"({"q": " coffee ", "page": 2, "num": "20", "gl": " ", "hl": "en"})",
       R"({"q":"coffee","page":2,"num":"20","hl":"en"})"},
      {"search_row", R"({"q": "   "})", "invalid q"},
      {"maps_row", R"({"q": "cafe", "ll": "@1,2,14z", "num": 5})", R"({"q":"cafe","ll":"@1,2,14z"})"},
      {"reviews_row", R"({"placeId": "p1", "limit": 1000})", R"({"placeId":"p1","limit":500})"},
      {"reviews_row", R"({"placeId": "p1", "limit": 20.0})", R"({"placeId":"p1","limit":20})"},
      {"reviews_row", R"({"placeId": "p1", "limit": "1000"})", R"({"placeId":"p1","limit":"1000"})"},
      {"reviews_row", R"({"placeId": "p1", "limit": -5})", R"({"placeId":"p1","limit":-5})"},
      {"reviews_row", R"({"placeId": "p1", "cursor": "c", "nextPageToken": "t"})",
       R"({"placeId":"p1","nextPageToken":"t"})"},
      {"reviews", R"({"placeId": "p1", "cid": "9", "cursor": " c "})",
       R"({"placeId":"p1","cid":"9","nextPageToken":" c "})"},
      {"reviews", R"({"cid": "9"})", "invalid placeId"},
  };
  for (const Case& c : cases) EXPECT_EQ(body_of(c.method, c.input), c.expected) << c.input;
}

std::string organic(int count, std::size_t snippet_bytes) {
  std::string out = "[";
  for (int i = 0; i < count; ++i) {
    if (i > 0) out += ",";
    out += R"({"title": "t)" + std::to_string(i) + R"(", "link": "https://r.test", "snippet": ")" +
           std::string(snippet_bytes, 's') + "\"}";
  }
  return out + "]";
}

TEST(SerperHooks, RowAnswersKeepABoundedListAndLiftTheTopResult) {
  const std::string fifteen =
      record_of("search_row", R"({"searchParameters": {"page": 3}, "organic": )" + organic(15, 10) + "}");
  auto parsed = json_of(fifteen);
  EXPECT_EQ(parsed.as_object().find("organic")->as_array().size(), 10u);
  EXPECT_TRUE(fifteen.starts_with(
      R"({"provider":"serper","operation":"search_row","title":"t0","link":"https://r.test","snippet":"ssssssssss","next_page":4,"organic":[)"))
      << fifteen;

  // Ten results of about 3,000 bytes each lose their tail to fit 24,576 bytes.
  const auto big = json_of(record_of("search_row", R"({"organic": )" + organic(10, 3'000) + "}"));
  const json::Value& kept = *big.as_object().find("organic");
  EXPECT_EQ(kept.as_array().size(), 8u);
  EXPECT_LE(compact(kept).size(), kSerperCellBudgetBytes);
  const auto single = json_of(record_of("search_row", R"({"organic": )" + organic(1, 40'000) + "}"));
  EXPECT_EQ(single.as_object().find("organic")->as_array().size(), 1u);

  const Case cases[] = {
      {"search_row", R"({"searchParameters": {"page": "3"}, "organic": [{"title": "a"}]})",
       R"({"provider":"serper","operation":"search_row","title":"a","next_page":2,"organic":[{"title":"a"}]})"},
      {"search_row", R"({"searchParameters": {"page": 18446744073709551615}, "organic": [1]})",
       R"({"provider":"serper","operation":"search_row","next_page":18446744073709551615,"organic":[1]})"},
      {"search_row", R"({"organic": []})", R"({"provider":"serper","operation":"search_row","organic":[]})"},
      {"maps_row", R"({"places": [{"title": "Cafe", "rating": null, "placeId": "p"}]})",
       R"({"provider":"serper","operation":"maps_row","title":"Cafe","placeId":"p","next_page":2,"places":[{"title":"Cafe","rating":null,"placeId":"p"}]})"},
      {"reviews_row", R"({"nextPageToken": "t"})",
       R"({"provider":"serper","operation":"reviews_row","reviews_returned":0,"reviews":[]})"},
      {"reviews_row",
       R"({"nextPageToken": " t ", "reviews": [{"rating": 5, "text": "ok", "user": {"name": "Zoz"}, "author": "x", "date": "d", "isoDate": "i"}, 7]})",
       R"({"provider":"serper","operation":"reviews_row","reviews_returned":2,"next_page_token":" t ","reviews":[{"rating":5,"snippet":"ok","isoDate":"i","author":"Zoz","date":"d"},{}]})"},
      {"search", R"({"organic": null, "x": 1})", R"({"provider":"serper","operation":"search","organic":null})"},
      {"maps", R"([])", R"({"provider":"serper","operation":"maps"})"},
      {"reviews", R"({"reviews": [{"snippet": "s", "author": "a"}], "nextPageToken": null})",
       R"({"provider":"serper","operation":"reviews","reviews":[{"snippet":"s","author":"a"}],"nextPageToken":null})"},
      {"reviews", R"({})", R"({"provider":"serper","operation":"reviews","reviews":[]})"},
  };
  for (const Case& c : cases) EXPECT_EQ(record_of(c.method, c.input), c.expected) << c.input;

  std::string reviews = "[";
  for (int i = 0; i < 25; ++i) reviews += std::string(i ? "," : "") + R"({"rating": 4})";
  const auto twenty = json_of(record_of("reviews_row", R"({"reviews": )" + reviews + "]}"));
  EXPECT_EQ(compact(*twenty.as_object().find("reviews_returned")), "20");
  const auto fifty = json_of(record_of("reviews", R"({"reviews": )" + reviews + "," + reviews.substr(1) + "]}"));
  EXPECT_EQ(fifty.as_object().find("reviews")->as_array().size(), 50u);
}

TEST(SerperHooks, NextPageByNumberOrReviewCursor) {
  struct PageCase {
    kit::Pagination style;
    kit::ListPageToken current;
    std::string_view answer;
    std::string expected;
  };
  const PageCase cases[] = {
      {kit::Pagination::Page, kit::PageNumber{1}, R"({"organic": [1, 2]})", "page 2"},
      {kit::Pagination::Page, kit::PageNumber{4}, R"({"places": [1]})", "page 5"},
      {kit::Pagination::Page, kit::PageNumber{1}, R"({"organic": []})", "end"},
      {kit::Pagination::Page, kit::PageNumber{1}, R"({"organic": null, "places": [1]})",
       "invalid serper pagination response"},
      {kit::Pagination::Page, kit::PageNumber{1}, R"({"other": 1})", "invalid serper pagination response"},
      {kit::Pagination::Page, kit::PageNumber{4294967295}, R"({"organic": [1]})", "invalid serper page token"},
      {kit::Pagination::Page, kit::PageNumber{0}, R"({"organic": [1]})", "invalid list import page"},
      {kit::Pagination::Page, kit::PageCursor{"c"}, R"({"organic": [1]})", "invalid serper page token"},
      {kit::Pagination::Cursor, kit::PageCursor{"c"}, R"({"reviews": [1], "nextPageToken": " n2 "})", "cursor n2"},
      {kit::Pagination::Cursor, kit::PageNumber{1}, R"({"reviews": [1], "nextPageToken": "  "})", "end"},
      {kit::Pagination::Cursor, kit::PageNumber{1}, R"({"reviews": [], "nextPageToken": "n"})", "end"},
      {kit::Pagination::Cursor, kit::PageNumber{1}, R"({"other": 1})", "end"},
      {kit::Pagination::Cursor, kit::PageNumber{1}, R"({})", "invalid serper pagination response"},
      {kit::Pagination::Cursor, kit::PageNumber{1}, R"({"reviews": {}})", "invalid serper pagination response"},
      {kit::Pagination::Offset, kit::PageNumber{1}, R"({"organic": [1]})", "invalid serper pagination model"},
      {kit::Pagination::None, kit::PageNumber{1}, R"({"organic": [1]})", "end"},
  };
  for (const PageCase& c : cases) {
    auto next = serper()->next_page_token(c.style, c.current, json_of(c.answer));
    std::string shown;
    if (!next) {
      shown = error_text(next.error());
    } else if (std::holds_alternative<kit::EndOfList>(*next)) {
      shown = "end";
    } else if (const auto* cursor = std::get_if<kit::PageCursor>(&std::get<kit::ListPageToken>(*next))) {
      shown = "cursor " + cursor->cursor;
    } else {
      shown = "page " + std::to_string(std::get<kit::PageNumber>(std::get<kit::ListPageToken>(*next)).page);
    }
    EXPECT_EQ(shown, c.expected) << c.answer;
  }
}

}  // namespace
}  // namespace korvell::connectors
