#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "platform/json/read.hpp"
#include "platform/json/typed_reader.hpp"
#include "platform/json/write.hpp"

namespace korvell::platform::json {
namespace {

// A record shaped like the system's own: a required name with an alias, a
// required count, an optional window and a flag with a default.
struct Limit {
  std::string name;
  std::uint64_t requests = 0;
  std::optional<std::uint32_t> window;
  bool burst = true;
};

std::expected<Limit, Error> read_limit(const Value& value, const ReadContext& context) {
  Limit l;
  auto done = StructReader(value, "struct Limit", context)
                  .required({"name", "label"}, l.name)
                  .required("requests", l.requests)
                  .optional("window", l.window)
                  .defaulted("burst", l.burst)
                  .deny_unknown()
                  .read();
  if (!done) return std::unexpected(done.error());
  return l;
}

// Reads text as a Limit, straight from the text or from a document parsed
// before, and gives the refusal's display text, or "ok".
std::string limit_refusal(std::string_view text, Source source = Source::Text) {
  if (source == Source::Text) {
    auto limit = read_text(text, read_limit);
    return limit ? "ok" : limit.error().to_string();
  }
  auto value = parse(text);
  if (!value) return "parse: " + value.error().to_string();
  auto limit = read_limit(*value, {.source = source});
  return limit ? "ok" : limit.error().to_string();
}

TEST(JsonTypedReader, ReadsObjectsAndThePositionalForm) {
  auto value = parse("{\"requests\": 10, \"label\": \"api\", \"window\": null}");
  ASSERT_TRUE(value);
  auto limit = read_limit(*value, {});
  ASSERT_TRUE(limit) << limit.error().to_string();
  EXPECT_EQ(limit->name, "api");
  EXPECT_EQ(limit->requests, 10u);
  EXPECT_FALSE(limit->window);
  EXPECT_TRUE(limit->burst);

  auto positional = parse("[\"api\", 10, 60, false]");
  ASSERT_TRUE(positional);
  limit = read_limit(*positional, {});
  ASSERT_TRUE(limit) << limit.error().to_string();
  EXPECT_EQ(limit->window, 60u);
  EXPECT_FALSE(limit->burst);

  // Trailing members that may be absent may be left out of the array.
  auto short_form = parse("[\"api\", 10]");
  ASSERT_TRUE(short_form);
  EXPECT_TRUE(read_limit(*short_form, {}));
}

TEST(JsonTypedReader, RefusalTextsAndPlacesFromText) {
  struct Case {
    std::string_view text;
    std::string_view refusal;
  };
  const Case cases[] = {
      // Missing: at the end of the object.
      {"{\"requests\":5}", "missing field `name` at line 1 column 14"},
      {"{\"name\":\"a\",\n\"window\":1\n}", "missing field `requests` at line 3 column 1"},
      // Unknown and duplicate: after the member name.
      {"{\"name\":\"a\",\"requests\":1,\"x\":2}",
       "unknown field `x`, expected one of `label`, `name`, `requests`, `window`, `burst` at line 1 column 28"},
      {"{\"name\":\"a\",\"label\":\"b\",\"requests\":1}", "duplicate field `name` at line 1 column 19"},
      {"{\"name\":\"a\",\"requests\":1,\"requests\":2}", "duplicate field `requests` at line 1 column 35"},
      {"{\"requests\":\"x\",\"requests\":1}", "invalid type: string \"x\", expected u64 at line 1 column 15"},
      // Invalid type: at the end of a scalar, before the bracket of a container.
      {"{\"name\":5}", "invalid type: number, expected a string at line 1 column 9"},
      {"{\"name\":null}", "invalid type: null, expected a string at line 1 column 12"},
      {"{\"name\":true}", "invalid type: boolean `true`, expected a string at line 1 column 12"},
      {"{\"name\": [1]}", "invalid type: sequence, expected a string at line 1 column 9"},
      {"{\"name\":{}}", "invalid type: map, expected a string at line 1 column 8"},
      {"{\"name\":\"a\",\"requests\":1,\"burst\":\"yes\"}",
       "invalid type: string \"yes\", expected a boolean at line 1 column 38"},
      {"{\"name\":\"a\",\"requests\":1,\"burst\":null}", "invalid type: null, expected a boolean at line 1 column 37"},
      {"\"x\"", "invalid type: string \"x\", expected struct Limit at line 1 column 3"},
      {"7", "invalid type: number, expected struct Limit at line 1 column 1"},
      // Whole numbers.
      {"{\"name\":\"a\",\"requests\":-1}", "invalid value: integer `-1`, expected u64 at line 1 column 25"},
      {"{\"name\":\"a\",\"requests\":1000.0}",
       "invalid type: floating point `1000.0`, expected u64 at line 1 column 29"},
      {"{\"name\":\"a\",\"requests\":1e2}", "invalid type: floating point `100.0`, expected u64 at line 1 column 26"},
      {"{\"name\":\"a\",\"requests\":-0}", "invalid type: floating point `-0.0`, expected u64 at line 1 column 25"},
      {"{\"name\":\"a\",\"requests\":18446744073709551616}",
       "invalid type: floating point `1.8446744073709552e19`, expected u64 at line 1 column 43"},
      {"{\"name\":\"a\",\"requests\":1,\"window\":4294967296}",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 44"},
      {"{\"name\":\"a\",\"requests\":\"5\"}", "invalid type: string \"5\", expected u64 at line 1 column 26"},
      // Positional form.
      {"[\"a\"]", "invalid length 1, expected struct Limit with 4 elements at line 1 column 4"},
      {"[ ]", "invalid length 0, expected struct Limit with 4 elements at line 1 column 2"},
      {"[\"a\",1,null,true,9]", "invalid length 5, expected fewer elements in array at line 1 column 19"},
      {"[\"a\",\"b\"]", "invalid type: string \"b\", expected u64 at line 1 column 8"},
      // The first fault in the order of the text is the one reported.
      {"{\"zz\":1,\"requests\":\"x\"}",
       "unknown field `zz`, expected one of `label`, `name`, `requests`, `window`, "
       "`burst` at line 1 column 5"},
      {"{\"requests\":\"x\",\"zz\":1}", "invalid type: string \"x\", expected u64 at line 1 column 15"},
      {"{\"label\":\"a\",\"label\":\"b\"}", "duplicate field `name` at line 1 column 20"},
      // Text that is not JSON at all.
      {"{\"name\":\"a\",\"requests\":1} x", "trailing characters at line 1 column 27"},
  };
  for (const Case& c : cases) EXPECT_EQ(limit_refusal(c.text), c.refusal) << c.text;
}

TEST(JsonTypedReader, RefusalsOfAKeptDocumentHaveNoPlace) {
  struct Case {
    std::string_view text;
    std::string_view refusal;
  };
  const Case cases[] = {
      {"{\"requests\":5}", "missing field `name`"},
      {"{\"name\":\"a\",\"requests\":-1}", "invalid number"},
      {"{\"name\":\"a\",\"requests\":1.0}", "invalid number"},
      {"{\"name\":\"a\",\"requests\":1,\"window\":4294967296}", "invalid number"},
      {"{\"name\":\"a\",\"requests\":18446744073709551615}", "ok"},
      {"{\"name\":\"a\",\"requests\":\"5\"}", "invalid type: string \"5\", expected u64"},
      {"[\"a\",1,null,true,9]", "invalid length 5, expected fewer elements in array"},
  };
  for (const Case& c : cases) EXPECT_EQ(limit_refusal(c.text, Source::Document), c.refusal) << c.text;
}

TEST(JsonTypedReader, NameListsTakeSerdesForms) {
  const std::array<std::string_view, 3> names = {"a", "b", "c"};
  std::span<const std::string_view> all(names);
  struct Case {
    std::size_t count;
    std::string_view field;
    std::string_view variant;
  };
  const Case cases[] = {
      {0, "unknown field `x`, there are no fields", "unknown variant `x`, there are no variants"},
      {1, "unknown field `x`, expected `a`", "unknown variant `x`, expected `a`"},
      {2, "unknown field `x`, expected `a` or `b`", "unknown variant `x`, expected `a` or `b`"},
      {3, "unknown field `x`, expected one of `a`, `b`, `c`", "unknown variant `x`, expected one of `a`, `b`, `c`"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(unknown_field("x", all.first(c.count), {}).to_string(), c.field);
    EXPECT_EQ(unknown_variant("x", all.first(c.count), {}).to_string(), c.variant);
  }

  Value empty = Object{{"x", 1}};
  auto refused = StructReader(empty, "struct Empty").deny_unknown().read();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().to_string(), "unknown field `x`, there are no fields");
  EXPECT_TRUE(StructReader(empty, "struct Empty").read());  // unknown members skipped unless denied
}

TEST(JsonTypedReader, RefusedFieldNameComesFromFieldTexts) {
  const std::array<std::string_view, 2> names = {"a", "b"};
  struct Case {
    Error error;
    std::optional<std::string> field;
  };
  const Case cases[] = {
      {missing_field("tableId", {1, 2}), "tableId"},
      {duplicate_field("interface_id", {}), "interface_id"},
      {unknown_field("x y", names, {}), "x y"},
      {unknown_variant("x", names, {}), std::nullopt},
      {invalid_type("null", "a string", {}), std::nullopt},
      {Error{"trailing characters", {1, 3}}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(refused_field_name(c.error.message), c.field) << c.error.message;
}

TEST(JsonTypedReader, ScalarReadersOnTheirOwn) {
  EXPECT_EQ(read_u8(Value(255)).value(), 255);
  EXPECT_EQ(read_u8(Value(256)).error().message, "invalid value: integer `256`, expected u8");
  EXPECT_EQ(read_i64(Value(Number::from_text("-9223372036854775808"))).value(), INT64_MIN);
  EXPECT_EQ(read_i64(Value(Number::from_text("9223372036854775808"))).error().message,
            "invalid value: integer `9223372036854775808`, expected i64");
  EXPECT_EQ(read_i32(Value(Number::from_text("-2147483649"))).error().message,
            "invalid value: integer `-2147483649`, expected i32");
  EXPECT_EQ(read_f64(Value(7)).value(), 7.0);
  EXPECT_EQ(read_f64(Value(Number::from_text("1e400"))).error().message, "number out of range");
  EXPECT_EQ(read_f64(Value(Number::from_text("1e400")), {.source = Source::Document}).value(),
            std::numeric_limits<double>::infinity());
  EXPECT_EQ(read_f64(Value("1")).error().message, "invalid type: string \"1\", expected f64");
  EXPECT_EQ(read_string(Value("a\"b\\c\n\t\x01")).value(), "a\"b\\c\n\t\x01");
  EXPECT_EQ(read_bool(Value("a\"b\\c\n\x01\x7f")).error().message,
            "invalid type: string \"a\\\"b\\\\c\\n\\u{1}\\u{7f}\", expected a boolean");
  // Built in code: no place to report.
  EXPECT_EQ(read_bool(Value(nullptr)).error().to_string(), "invalid type: null, expected a boolean");
}

TEST(JsonTypedReader, VariantNames) {
  auto value = parse("[\"json\", \"columns\", 3]");
  ASSERT_TRUE(value);
  const auto& items = value->as_array();
  EXPECT_EQ(read_variant_name(items[0], {"column", "json", "literal"}).value(), 1u);
  EXPECT_EQ(read_variant_name(items[1], {"column", "json", "literal"}).error().to_string(),
            "unknown variant `columns`, expected one of `column`, `json`, `literal` at line 1 column 18");
  EXPECT_EQ(read_variant_name(items[1], {"never", "until_received"}).error().message,
            "unknown variant `columns`, expected `never` or `until_received`");
  EXPECT_EQ(read_variant_name(items[2], {"a"}, {}, "string or map").error().to_string(),
            "invalid type: number, expected string or map at line 1 column 21");
}

TEST(JsonTypedReader, InternallyTaggedRecords) {
  const std::initializer_list<std::string_view> kinds = {"column", "json", "literal"};
  const std::string_view expected = "internally tagged enum Source";
  auto tagged = [&](std::string_view text) -> std::expected<Tagged, Error> {
    auto value = parse(text, {.duplicates = DuplicateMembers::KeepAll});
    if (!value) return std::unexpected(value.error());
    return read_tagged(*value, "kind", kinds, expected);
  };

  auto column = tagged("{\"field\":\"f1\",\"kind\":\"column\"}");
  ASSERT_TRUE(column);
  EXPECT_EQ(column->variant, 0u);
  EXPECT_EQ(write(column->body), "{\"field\":\"f1\"}");

  auto positional = tagged("[\"literal\", 5]");
  ASSERT_TRUE(positional);
  EXPECT_EQ(positional->variant, 2u);
  EXPECT_EQ(write(positional->body), "[5]");

  EXPECT_EQ(tagged("{\"field\":\"f1\"}").error().to_string(), "missing field `kind` at line 1 column 14");
  EXPECT_EQ(tagged("[]").error().to_string(), "missing field `kind` at line 1 column 2");
  EXPECT_EQ(tagged("{\"kind\":\"json\",\"kind\":\"json\"}").error().to_string(),
            "duplicate field `kind` at line 1 column 21");
  EXPECT_EQ(tagged("{\"kind\":\"cell\"}").error().to_string(),
            "unknown variant `cell`, expected one of `column`, `json`, `literal` at line 1 column 14");
  EXPECT_EQ(tagged("\"column\"").error().to_string(),
            "invalid type: string \"column\", expected internally tagged enum Source at line 1 column 8");

  // Faults in the body are placed at the end of the whole object.
  auto body = tagged("{\"kind\":\"column\",\n\"field\":5,\n\"extra\":1}");
  ASSERT_TRUE(body);
  std::string field;
  auto read = StructReader(body->body, "struct variant Source::Column", body->context)
                  .required("field", field)
                  .deny_unknown()
                  .read();
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().to_string(), "invalid type: number, expected a string at line 3 column 10");
}

TEST(JsonTypedReader, ExternallyTaggedValues) {
  const std::initializer_list<std::string_view> kinds = {"none", "fixed"};
  struct Case {
    std::string_view text;
    Source source;
    std::string_view outcome;  // variant index and payload, or the refusal
  };
  const Case cases[] = {
      {"\"none\"", Source::Text, "0 -"},
      {"{\"fixed\": {\"digits\": 2}}", Source::Text, "1 {\"digits\":2}"},
      {"{\"none\": null}", Source::Document, "0 null"},
      {"\"some\"", Source::Text, "unknown variant `some`, expected `none` or `fixed` at line 1 column 6"},
      {"{\"some\": 1}", Source::Text, "unknown variant `some`, expected `none` or `fixed` at line 1 column 7"},
      {"{}", Source::Text, "expected value at line 1 column 2"},
      {"{\"none\":null,\"fixed\":1}", Source::Text, "expected value at line 1 column 12"},
      {"{}", Source::Document, "invalid value: map, expected map with a single key"},
      {"{\"none\":null,\"fixed\":1}", Source::Document, "invalid value: map, expected map with a single key"},
      {"[\"none\"]", Source::Document, "invalid type: sequence, expected string or map"},
      {"true", Source::Document, "invalid type: boolean `true`, expected string or map"},
  };
  for (const Case& c : cases) {
    auto value = parse(c.text);
    ASSERT_TRUE(value) << c.text;
    auto read = read_external(*value, kinds, {.source = c.source});
    std::string outcome = read ? std::to_string(read->variant) + " " + (read->payload ? write(*read->payload) : "-")
                               : read.error().to_string();
    EXPECT_EQ(outcome, c.outcome) << c.text;
  }
  EXPECT_EQ(untagged_mismatch("CellInput", {2, 4}).to_string(),
            "data did not match any variant of untagged enum CellInput at line 2 column 4");
}

TEST(JsonTypedReader, CollectionsAndNestedRecords) {
  auto value =
      parse("{\"limits\":[{\"name\":\"a\",\"requests\":1},\n{\"name\":\"b\"}],\"tags\":{\"z\":\"1\",\"a\":\"2\"}}");
  ASSERT_TRUE(value);
  std::vector<Limit> limits;
  std::map<std::string, std::string> tags;
  auto read = StructReader(*value, "struct Config")
                  .required("limits", limits,
                            [](const Value& v, const ReadContext& c) { return read_array<Limit>(v, c, read_limit); })
                  .required("tags", tags)
                  .read();
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().to_string(), "missing field `requests` at line 2 column 12");

  // Repeated names in a map, or in a raw JSON value, keep the later value.
  struct TagsAndRaw {
    std::map<std::string, std::string> tags;
    Value raw;
  };
  auto read_tags = [](const Value& v, const ReadContext& c) -> std::expected<TagsAndRaw, Error> {
    TagsAndRaw t;
    auto done = StructReader(v, "struct Tags", c).required("tags", t.tags).required("raw", t.raw).read();
    if (!done) return std::unexpected(done.error());
    return t;
  };
  auto kept =
      read_text("{\"tags\":{\"a\":\"1\",\"b\":\"2\",\"a\":\"3\"},\"raw\":{\"x\":1,\"y\":[{\"z\":1,\"z\":2}],\"x\":3}}",
                read_tags);
  ASSERT_TRUE(kept) << kept.error().to_string();
  EXPECT_EQ(kept->tags, (std::map<std::string, std::string>{{"a", "3"}, {"b", "2"}}));
  EXPECT_EQ(write(kept->raw), "{\"x\":3,\"y\":[{\"z\":2}]}");
  EXPECT_EQ(kept->raw.as_object().name_positions().size(), 2u);

  std::vector<std::string> names;
  EXPECT_EQ(
      StructReader(Value(Object{{"names", Object{}}}), "struct Names").required("names", names).read().error().message,
      "invalid type: map, expected a sequence");
  std::map<std::string, std::uint8_t> counts;
  auto counted = StructReader(Value(Object{{"counts", Object{{"b", 2}, {"a", 1}}}}), "struct Counts")
                     .required("counts", counts)
                     .read();
  ASSERT_TRUE(counted);
  EXPECT_EQ(counts, (std::map<std::string, std::uint8_t>{{"a", 1}, {"b", 2}}));
}

}  // namespace
}  // namespace korvell::platform::json
