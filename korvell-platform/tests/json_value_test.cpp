#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "platform/json/read.hpp"
#include "platform/json/value.hpp"
#include "platform/json/write.hpp"

namespace korvell::platform::json {
namespace {

TEST(JsonNumber, FromDoubleIsShortestAndReadsBack) {
  struct Case {
    double value;
    std::string_view text;
  };
  const Case cases[] = {
      {1000.0, "1000.0"},
      {1.5, "1.5"},
      {0.1, "0.1"},
      {-2.25, "-2.25"},
      {1e20, "1e20"},
      {1e16, "1e16"},
      {1e15, "1000000000000000.0"},
      {123456789012345678.0, "1.2345678901234568e17"},
      {0.001, "0.001"},
      {1.25e-5, "0.0000125"},
      {1e-7, "1e-7"},
      {-1.5e-300, "-1.5e-300"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
  };
  for (const Case& c : cases) {
    auto n = Number::from_double(c.value);
    ASSERT_TRUE(n) << c.text;
    EXPECT_EQ(n->text(), c.text);
    EXPECT_TRUE(Number::is_valid_text(n->text())) << c.text;
    EXPECT_EQ(n->as_f64(), c.value) << c.text;
  }
  EXPECT_FALSE(Number::from_double(std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(Number::from_double(-std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(Number::from_double(std::nan("")));
}

TEST(JsonNumber, FromDoubleRoundTripsAcrossTheRange) {
  std::uint64_t state = 0x9e3779b97f4a7c15u;
  for (int i = 0; i < 5000; ++i) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    double v = 0;
    std::memcpy(&v, &state, sizeof v);
    auto n = Number::from_double(v);
    if (!std::isfinite(v)) {
      EXPECT_FALSE(n);
      continue;
    }
    ASSERT_TRUE(n);
    ASSERT_TRUE(Number::is_valid_text(n->text())) << n->text();
    ASSERT_EQ(n->as_f64(), v) << n->text();
    auto read = parse(n->text());
    ASSERT_TRUE(read) << n->text();
    EXPECT_EQ(read->as_number().text(), n->text());
  }
}

TEST(JsonNumber, IntegerConversionsAreExactAndRangeChecked) {
  struct Case {
    std::string_view text;
    std::optional<std::int64_t> i64;
    std::optional<std::uint64_t> u64;
  };
  const Case cases[] = {
      {"0", 0, 0u},
      {"-0", 0, std::nullopt},
      {"42", 42, 42u},
      {"-1", -1, std::nullopt},
      {"9223372036854775807", INT64_MAX, 9223372036854775807u},
      {"9223372036854775808", std::nullopt, 9223372036854775808u},
      {"-9223372036854775808", INT64_MIN, std::nullopt},
      {"-9223372036854775809", std::nullopt, std::nullopt},
      {"18446744073709551615", std::nullopt, UINT64_MAX},
      {"18446744073709551616", std::nullopt, std::nullopt},
      {"1.0", std::nullopt, std::nullopt},
      {"1e2", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    Number n = Number::from_text(std::string(c.text));
    EXPECT_EQ(n.as_i64(), c.i64) << c.text;
    EXPECT_EQ(n.as_u64(), c.u64) << c.text;
  }
  EXPECT_EQ(Number::from_int(INT64_MIN).text(), "-9223372036854775808");
  EXPECT_EQ(Number::from_uint(UINT64_MAX).text(), "18446744073709551615");
}

TEST(JsonNumber, AsF64SaturatesOutOfRange) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    std::string_view text;
    double value;
  };
  // Exponents at and past the 64-bit limits read as the value they denote,
  // the same on both sides of each limit.
  const Case cases[] = {
      {"1e400", kInf},
      {"-12.5e399", -kInf},
      {"1e-400", 0.0},
      {"-0.001e-999", -0.0},
      {"1e99999999999999999999", kInf},
      {"123.5", 123.5},
      {"123456789012345678901234567890", 1.2345678901234568e29},
      {"1e9223372036854775806", kInf},
      {"1e9223372036854775807", kInf},
      {"1e9223372036854775808", kInf},
      {"12e9223372036854775807", kInf},
      {"-1e9223372036854775807", -kInf},
      {"1e+9223372036854775807", kInf},
      {"0.01e9223372036854775807", kInf},
      {"1e-9223372036854775807", 0.0},
      {"0.01e-9223372036854775807", 0.0},
      {"0.01e-9223372036854775808", 0.0},
      {"0.01e-9223372036854775809", 0.0},
      {"-0.01e-9223372036854775808", -0.0},
      {"0e9223372036854775807", 0.0},
      {"0.000e99999999999999999999", 0.0},
      {"1000e-9223372036854775808", 0.0},
  };
  for (const Case& c : cases) {
    const double v = Number::from_text(std::string(c.text)).as_f64();
    EXPECT_EQ(v, c.value) << c.text;
    EXPECT_EQ(std::signbit(v), std::signbit(c.value)) << c.text;
  }
}

TEST(JsonNumber, TextValidation) {
  for (std::string_view good : {"0", "-0", "1.5", "1e5", "1E-5", "-0.0e+0", "123"}) {
    EXPECT_TRUE(Number::parse(good)) << good;
  }
  for (std::string_view bad : {"", "-", "01", "1.", ".5", "1e", "1e+", "+1", "0x10", "1 ", "NaN", "inf"}) {
    EXPECT_FALSE(Number::parse(bad)) << bad;
  }
}

TEST(JsonObject, SetKeepsPlaceAndEraseKeepsOrder) {
  Object o{{"b", 1}, {"a", 2}, {"c", 3}};
  o.set("a", "changed");
  o.set("d", nullptr);
  EXPECT_EQ(write(Value(o)), "{\"b\":1,\"a\":\"changed\",\"c\":3,\"d\":null}");
  EXPECT_TRUE(o.erase("b"));
  EXPECT_FALSE(o.erase("missing"));
  EXPECT_EQ(write(Value(o)), "{\"a\":\"changed\",\"c\":3,\"d\":null}");
  EXPECT_NE(Value(o), Value(Object{{"c", 3}, {"a", "changed"}, {"d", nullptr}}));
}

TEST(JsonObject, SwapRemoveMovesTheLastMemberIntoTheGap) {
  Object o{{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}};
  EXPECT_TRUE(o.swap_remove("b"));
  EXPECT_EQ(write(Value(o)), "{\"a\":1,\"d\":4,\"c\":3}");
  EXPECT_TRUE(o.swap_remove("c"));
  EXPECT_EQ(write(Value(o)), "{\"a\":1,\"d\":4}");
  EXPECT_FALSE(o.swap_remove("missing"));

  auto value = parse("{\"a\":1,\"b\":2,\"c\":3}");
  ASSERT_TRUE(value);
  Object& read = value->as_object();
  read.swap_remove("a");
  ASSERT_EQ(read.name_positions().size(), read.size());
  EXPECT_EQ(read.members()[0].first, "c");
  EXPECT_EQ(read.name_positions()[0], (Position{1, 16}));
}

TEST(JsonObject, NamePositionsFollowEditsOfAReadObject) {
  auto value = parse("{\"a\":1,\"b\":2,\"c\":3}");
  ASSERT_TRUE(value);
  Object& o = value->as_object();
  o.erase("b");
  o.set("d", 4);
  ASSERT_EQ(o.name_positions().size(), o.size());
  EXPECT_EQ(o.name_positions()[0], (Position{1, 4}));
  EXPECT_EQ(o.name_positions()[1], (Position{1, 16}));
  EXPECT_EQ(o.name_positions()[2], Position{});
}

TEST(JsonValue, EqualityIgnoresPositions) {
  auto read = parse("{\"a\":[1,\"x\",null,true]}");
  ASSERT_TRUE(read);
  Value built = Object{{"a", Array{1, "x", nullptr, true}}};
  EXPECT_EQ(*read, built);
  EXPECT_NE(Value(Number::from_text("1.0")), Value(1));
  EXPECT_EQ(read->get("a")->kind(), Kind::Array);
  EXPECT_EQ(read->get("missing"), nullptr);
  EXPECT_EQ(Value(1).get("a"), nullptr);
}

}  // namespace
}  // namespace korvell::platform::json
