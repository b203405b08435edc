#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "connector_fixture.hpp"
#include "declaration_fixture.hpp"

namespace korvell::connectors {
namespace {

using connector_kit::EndOfList;
using connector_kit::PageCursor;
using connector_kit::PageNumber;
using connector_kit::PageOffset;
using connector_kit::Pagination;
using connector_kit::ProviderErrorClass;
using testing::compact;
using testing::error_text;
using testing::json_of;
using testing::kShopDeclaration;
using testing::loaded_declaration;
using testing::provider_over;

TEST(DeclaredAnswers, TheOutputRecordReadsWithinTheMethodsPartAndFallsBackToProviderOutputs) {
  auto shop = provider_over(loaded_declaration(kShopDeclaration));
  struct Case {
    std::string_view answer;
    std::string_view record;
  };
  const Case cases[] = {
      // "within" resolves: only that part is read; the method's "name" wins over the provider's.
      {R"({"data": {"name": "Ann", "ads": [1], "region": "eu", "provider": "x"}, "fallback_name": "B"})",
       R"({"provider":"shop","operation":"person","name":"Ann","ads":[1],"region":"eu"})"},
      // "within" does not resolve: the whole answer; a provider output with the method's "to" is left out.
      {R"({"full_name": "Ann", "fallback_name": "B"})", R"({"provider":"shop","operation":"person","name":"Ann"})"},
      {R"("nothing")", R"({"provider":"shop","operation":"person"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.answer));
    auto record = shop->result_from_answer("person", 200, json_of(c.answer));
    ASSERT_TRUE(record.has_value()) << error_text(record.error());
    EXPECT_EQ(compact(*record), c.record);
  }
  // A removed method is still answered; an unknown one is not.
  EXPECT_TRUE(shop->result_from_answer("old", 200, json_of("{}")).has_value());
  EXPECT_EQ(error_text(shop->checked_result_from_answer("nope", 200, json_of("{}"), json_of("{}")).error()),
            "invalid integration method");
  ASSERT_NE(shop->result_contract("person"), nullptr);
  EXPECT_EQ(shop->result_contract("person")->source, "fixture");
  EXPECT_EQ(shop->result_contract("nope"), nullptr);
}

TEST(DeclaredAnswers, AMissIsDecidedByTheRulesElseByTheDeclaredMissOrANullRecord) {
  auto shop = provider_over(loaded_declaration(kShopDeclaration));
  // With rules, the rules alone decide; "/ads" reads the record's member.
  EXPECT_FALSE(shop->answer_outcome("person", json_of(R"({"ads": [1]})")));
  EXPECT_TRUE(shop->answer_outcome("person", json_of(R"({"status": "found"})")));
  EXPECT_TRUE(shop->answer_outcome("person", json::Value(nullptr)));
  // Without rules: the declared miss, or a null record.
  EXPECT_TRUE(shop->answer_outcome("ping", json_of(R"({"status": "none"})")));
  EXPECT_FALSE(shop->answer_outcome("ping", json_of(R"({"status": "None"})")));
  EXPECT_TRUE(shop->answer_outcome("ping", json::Value(nullptr)));
  EXPECT_TRUE(provider_over(nullptr)->answer_outcome("ping", json::Value(nullptr)));
  EXPECT_FALSE(provider_over(nullptr)->answer_outcome("ping", json_of(R"({"status": "none"})")));
}

TEST(DeclaredAnswers, ErrorClassesTakeDeclaredEntriesFirstThenTheStatus) {
  auto shop = provider_over(loaded_declaration(kShopDeclaration));
  const json::Value slow = json_of(R"({"code": "slow_down"})");
  const json::Value other = json_of(R"({"code": "other"})");
  struct Case {
    std::optional<std::uint16_t> status;
    const json::Value* answer;
    ProviderErrorClass expected;
  };
  const Case cases[] = {
      {std::nullopt, &slow, ProviderErrorClass::ProviderUnavailable},
      {402, &slow, ProviderErrorClass::RateLimited},       // the declared entry's body holds
      {402, &other, ProviderErrorClass::PaymentRequired},  // its body test fails: the status decides
      {402, nullptr, ProviderErrorClass::PaymentRequired},
      {404, nullptr, ProviderErrorClass::ProviderError},  // declared without a body
      {401, nullptr, ProviderErrorClass::AuthFailed},
      {403, nullptr, ProviderErrorClass::Forbidden},
      {429, nullptr, ProviderErrorClass::RateLimited},
      {408, nullptr, ProviderErrorClass::ProviderUnavailable},
      {418, nullptr, ProviderErrorClass::InvalidInput},
      {500, nullptr, ProviderErrorClass::ProviderUnavailable},
      {302, nullptr, ProviderErrorClass::ProviderUnavailable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status.value_or(0));
    EXPECT_EQ(shop->declared_error_class(c.status, c.answer), c.expected);
  }
  EXPECT_EQ(provider_over(nullptr)->declared_error_class(404, nullptr), ProviderErrorClass::InvalidInput);
}

std::string next_text(const model::ModelResult<connector_kit::NextPage>& next) {
  if (!next) return error_text(next.error());
  if (std::holds_alternative<EndOfList>(*next)) return "end";
  const auto& token = std::get<connector_kit::ListPageToken>(*next);
  if (const auto* page = std::get_if<PageNumber>(&token)) return "page " + std::to_string(page->page);
  if (const auto* cursor = std::get_if<PageCursor>(&token)) return "cursor " + cursor->cursor;
  const auto& offset = std::get<PageOffset>(token);
  return "offset " + std::to_string(offset.offset) + "/" + std::to_string(offset.page_size);
}

std::string items_answer(std::size_t count, std::string_view rest = "") {
  std::string items;
  for (std::size_t i = 0; i < count; ++i) items += i == 0 ? "1" : ",1";
  return "{\"items\": [" + items + "]" + std::string(rest) + "}";
}

TEST(DeclaredPaging, CursorPageAndOffsetStylesWithTheirLimits) {
  auto shop = provider_over(loaded_declaration(kShopDeclaration));
  const std::string long_cursor(1024, 'c');
  struct Case {
    std::string_view name;
    Pagination style;
    connector_kit::ListPageToken current;
    std::string answer;
    std::string expected;
  };
  const Case cases[] = {
      {"no paging", Pagination::None, PageNumber{1}, "{}", "end"},
      {"the first items pointer that resolves", Pagination::Cursor, PageNumber{1},
       R"({"data": {"items": []}, "items": [1], "next": "n"})", "end"},
      {"items that are not a list", Pagination::Cursor, PageNumber{1}, R"({"items": {}})",
       "invalid declared pagination response"},
      {"no items at all", Pagination::Page, PageNumber{1}, "{}", "invalid declared pagination response"},
      {"an empty page ends before the token is judged", Pagination::Cursor, PageOffset{0, 10}, items_answer(0), "end"},
      {"a cursor trimmed", Pagination::Cursor, PageNumber{1}, items_answer(2, R"(, "next": "  abc  ")"), "cursor abc"},
      {"a cursor follows a cursor", Pagination::Cursor, PageCursor{"abc"}, items_answer(1, R"(, "next": "def")"),
       "cursor def"},
      {"a blank cursor ends the list", Pagination::Cursor, PageNumber{1}, items_answer(1, R"(, "next": "   ")"), "end"},
      {"a null cursor ends the list", Pagination::Cursor, PageNumber{1}, items_answer(1, R"(, "next": null)"), "end"},
      {"no cursor ends the list", Pagination::Cursor, PageNumber{1}, items_answer(1), "end"},
      {"a cursor that is not text", Pagination::Cursor, PageNumber{1}, items_answer(1, R"(, "next": 7)"),
       "invalid declared pagination response"},
      {"a cursor with a tab", Pagination::Cursor, PageNumber{1}, items_answer(1, R"(, "next": "a\tb")"),
       "invalid list import cursor"},
      {"a cursor of 1024 bytes", Pagination::Cursor, PageNumber{1},
       items_answer(1, ", \"next\": \" " + long_cursor + " \""), "cursor " + long_cursor},
      {"a cursor of 1025 bytes", Pagination::Cursor, PageNumber{1},
       items_answer(1, ", \"next\": \"" + long_cursor + "c\""), "invalid list import cursor"},
      {"cursor paging given an offset", Pagination::Cursor, PageOffset{0, 10}, items_answer(1),
       "invalid declared pagination token"},
      {"cursor paging given page 2", Pagination::Cursor, PageNumber{2}, items_answer(1),
       "invalid declared pagination token"},
      {"a refused current token", Pagination::Cursor, PageCursor{" x"}, items_answer(1), "invalid list import cursor"},
      {"page 0 refused", Pagination::Page, PageNumber{0}, items_answer(1), "invalid list import page"},
      {"a short page does not end page paging", Pagination::Page, PageNumber{3}, items_answer(1), "page 4"},
      {"the last page number", Pagination::Page, PageNumber{4294967295u}, items_answer(1), "invalid list import page"},
      {"page paging given a cursor", Pagination::Page, PageCursor{"c"}, items_answer(1),
       "invalid declared pagination token"},
      {"a first page sets the offset size", Pagination::Offset, PageNumber{1}, items_answer(100), "offset 100/100"},
      {"a first page above 500 items", Pagination::Offset, PageNumber{1}, items_answer(501),
       "invalid list import offset"},
      {"a full page moves on", Pagination::Offset, PageOffset{100, 100}, items_answer(100), "offset 200/100"},
      {"a short page ends offset paging", Pagination::Offset, PageOffset{100, 100}, items_answer(99), "end"},
      {"an offset that would overflow", Pagination::Offset, PageOffset{18446744073709551615u - 15, 10},
       items_answer(10), "invalid list import offset"},
      {"an offset page size above 500", Pagination::Offset, PageOffset{0, 501}, items_answer(1),
       "invalid list import offset"},
      {"offset paging given page 2", Pagination::Offset, PageNumber{2}, items_answer(1),
       "invalid declared pagination token"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    EXPECT_EQ(next_text(shop->next_page_token(c.style, c.current, json_of(c.answer))), c.expected);
  }
  EXPECT_EQ(next_text(provider_over(nullptr)->next_page_token(Pagination::Page, PageNumber{1}, json_of("{}"))),
            "invalid integration declaration");
  auto keyed = provider_over(loaded_declaration(testing::kFieldsDeclaration), "ads");
  EXPECT_EQ(next_text(keyed->next_page_token(Pagination::Page, PageNumber{1}, json_of(items_answer(1)))),
            "invalid declared pagination");
}

TEST(DeclaredPaging, CursorTokensFromText) {
  EXPECT_EQ(std::get<PageCursor>(*cursor_token_from_text(" \u00e9t\u00e9 ")).cursor, "\u00e9t\u00e9");
  for (std::string_view refused : {"", "   ", "a\x7f", "a\nb"}) {
    EXPECT_EQ(error_text(cursor_token_from_text(refused).error()), "invalid list import cursor") << refused;
  }
}

}  // namespace
}  // namespace korvell::connectors
