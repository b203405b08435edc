#include "model/indirect.hpp"

#include <gtest/gtest.h>

#include <string>

namespace korvell::model {
namespace {

struct Payload {
  std::string text;
  bool operator==(const Payload&) const = default;
};

TEST(Indirect, CopiesAndComparesValues) {
  Indirect<Payload> a(Payload{"x"});
  Indirect<Payload> b = a;
  EXPECT_EQ(a, b);
  EXPECT_NE(&*a, &*b);
  b->text = "y";
  EXPECT_NE(a, b);
  EXPECT_EQ(a->text, "x");

  Indirect<Payload> c = std::move(b);
  EXPECT_EQ(c->text, "y");
  a = c;
  EXPECT_EQ(a->text, "y");
  a = Indirect<Payload>(Payload{"z"});
  EXPECT_EQ(a.get().text, "z");
  a = a;  // self-assignment keeps the value
  EXPECT_EQ(a->text, "z");
}

}  // namespace
}  // namespace korvell::model
