#include "query/query_cursor.hpp"

#include <gtest/gtest.h>

#include "platform/encoding/base64.hpp"

namespace korvell::query {
namespace {

namespace enc = platform::encoding;

std::string b64(std::string_view json) {
  return enc::base64_encode(platform::as_bytes(json), enc::Base64::url_safe_no_pad);
}
std::string unb64(std::string_view text) {
  auto bytes = enc::base64_decode(text, enc::Base64::url_safe_no_pad);
  return bytes ? std::string(platform::as_text(*bytes)) : "<bad>";
}
const std::string kDigest(64, 'a');

TEST(QueryCursor, WritesTheDocumentByteForByte) {
  struct Case {
    QueryCursor cursor;
    std::string json;
  };
  const std::vector<Case> cases = {
      {{0, {}, "r"}, R"({"v":1,"after":{"query_position":0,"sort_values":[],"record_id":"r"}})"},
      {{7, {WireValue::Null{}, WireValue::Boolean{true}, WireValue::Number{12}}, "rec_1"},
       R"({"v":1,"after":{"query_position":7,"sort_values":[{"kind":"null"},{"kind":"boolean","value":true},)"
       R"({"kind":"number","value":12.0}],"record_id":"rec_1"}})"},
      {{1, {WireValue::Text{"a\"b\\\n\x01\x7f\u00e9"}}, "r"},
       "{\"v\":1,\"after\":{\"query_position\":1,\"sort_values\":[{\"kind\":\"text\",\"value\":\"a\\\"b\\\\\\n\\u0001\x7f\u00e9\"}],\"record_id\":\"r\"}}"},
      {{2, {WireValue::TextReference{kDigest}}, "r"},
       R"({"v":2,"after":{"query_position":2,"sort_values":[{"kind":"text_reference","value":")" + kDigest +
           R"("}],"record_id":"r"}})"},
  };
  for (const auto& c : cases) {
    auto text = encode_query_cursor(c.cursor);
    ASSERT_TRUE(text && *text) << c.json;
    EXPECT_EQ(unb64(**text), c.json);
    auto back = read_query_cursor(**text);
    ASSERT_TRUE(back) << c.json;
    EXPECT_EQ(*back, c.cursor);
  }
}

TEST(QueryCursor, NumbersTakeTheShortestForm) {
  struct Case {
    double value;
    std::string text;
  };
  const std::vector<Case> cases = {
      {12, "12.0"},
      {0.00001, "0.00001"},
      {0.000001, "1e-6"},
      {1e16, "1e+16"},
      {1e15, "1000000000000000.0"},
      {1.5e-7, "1.5e-7"},
      {-2.5, "-2.5"},
      {0, "0.0"},
      {0.1, "0.1"},
      {123456.789, "123456.789"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cursor_number_text(c.value), c.text) << c.value;
    auto text = encode_query_cursor({0, {WireValue::Number{c.value}}, "r"});
    auto back = read_query_cursor(**text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->sort_values[0], WireValue(WireValue::Number{c.value}));
  }
}

TEST(QueryCursor, ReadersAcceptTheEquivalentForms) {
  const std::vector<std::string> accepted = {
      R"({"v":1,"after":{"query_position":0,"sort_values":[{"kind":"null","value":null}],"record_id":"r"}})",
      R"( [1, [0, [["text", "x"]], "r"]] )",
      R"({"after":{"record_id":"r","sort_values":[],"query_position":3},"v":1})",
  };
  for (const auto& json : accepted) EXPECT_TRUE(read_query_cursor(b64(json))) << json;
}

TEST(QueryCursor, TamperedAndForeignCursorsAreRefused) {
  const auto cursor_error = model::ModelError::invalid_value("cursor");
  const auto record_error = model::ModelError::invalid_value("record");
  struct Case {
    std::string text;
    model::ModelError error;
  };
  const std::string ok = R"({"v":1,"after":{"query_position":0,"sort_values":[],"record_id":"r"}})";
  const std::vector<Case> cases = {
      {b64(ok) + "=", cursor_error},
      {std::string(4097, 'A'), cursor_error},
      {"e30+", cursor_error},
      {b64("not json"), cursor_error},
      {b64(ok + "x"), cursor_error},
      {b64(R"({"v":2,"after":{"query_position":0,"sort_values":[],"record_id":"r"}})"), cursor_error},
      {b64(R"({"v":1,"after":{"query_position":0,"sort_values":[{"kind":"text_reference","value":")" + kDigest +
           R"("}],"record_id":"r"}})"),
       cursor_error},
      {b64(R"({"v":1,"after":{"query_position":-1,"sort_values":[],"record_id":"r"}})"), cursor_error},
      {b64(R"({"v":1,"after":{"query_position":0,"sort_values":[{"kind":"null","value":1}],"record_id":"r"}})"),
       cursor_error},
      {b64(R"({"v":1,"after":{"query_position":0,"sort_values":[{"kind":"number","value":1e400}],"record_id":"r"}})"),
       cursor_error},
      {b64(R"({"v":1,"after":{"query_position":0,"sort_values":[{"kind":"date","value":1}],"record_id":"r"}})"),
       cursor_error},
      {b64(R"({"v":1,"after":{"query_position":0,"sort_values":[],"record_id":"r","x":1}})"), cursor_error},
      {b64(R"({"v":1,"v":1,"after":{"query_position":0,"sort_values":[],"record_id":"r"}})"), cursor_error},
      {b64(R"({"v":1,"after":{"query_position":0,"sort_values":[],"record_id":"r-1"}})"), record_error},
      {b64(R"({"v":1,"after":{"query_position":0,"sort_values":[],"record_id":")" + std::string(129, 'a') + R"("}})"),
       record_error},
      // The window cursor of stored-order reads is a different format.
      {b64(R"({"v":1,"after":{"position":0,"id":"r"}})"), cursor_error},
  };
  for (const auto& c : cases) {
    auto read = read_query_cursor(c.text);
    ASSERT_FALSE(read) << unb64(c.text);
    EXPECT_EQ(read.error(), c.error) << unb64(c.text);
  }
}

TEST(QueryCursor, WriterRefusesBadCursorsAndGivesNoneWhenTooLong) {
  EXPECT_EQ(encode_query_cursor({0, {WireValue::Text{std::string(100001, 'x')}}, "r"}).error(),
            model::ModelError::invalid_value("cursor"));
  auto too_long = encode_query_cursor({0, {WireValue::Text{std::string(100000, 'x')}}, "r"});
  ASSERT_TRUE(too_long);
  EXPECT_FALSE(*too_long);
  EXPECT_EQ(encode_query_cursor({-1, {}, "r"}).error(), model::ModelError::invalid_value("cursor"));
  EXPECT_EQ(encode_query_cursor({0, {}, "a-b"}).error(), model::ModelError::invalid_value("record"));
  EXPECT_EQ(encode_query_cursor({0, {WireValue::Null{}, WireValue::Null{}, WireValue::Null{}, WireValue::Null{}}, "r"})
                .error(),
            model::ModelError::invalid_value("cursor"));
  EXPECT_EQ(encode_query_cursor({0, {WireValue::TextReference{"ABC"}}, "r"}).error(),
            model::ModelError::invalid_value("cursor"));
}

}  // namespace
}  // namespace korvell::query
