// Each provider's declaration is loaded once, by the first caller, and shared.
#include "connectors/provider_declarations.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "connectors/declaration/loader.hpp"
#include "connectors/embedded_texts.hpp"
#include "connectors/key_test_outcome.hpp"
#include "platform/json/read.hpp"

namespace korvell::connectors {
namespace {

std::atomic<int> loads{0};

Checked<ConnectorDeclaration> counting_loader(std::string_view text) {
  ++loads;
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // keep the first load open while others arrive
  return load_declaration(text);
}

struct ThrowOnce {
  static inline int calls = 0;
  static Checked<ConnectorDeclaration> load(std::string_view text) {
    if (++calls == 1) throw std::bad_alloc();
    return load_declaration(text);
  }
};

constexpr std::string_view kRefused = R"({"format": 1})";

std::vector<const ConnectorDeclaration*> from_threads(DeclarationSlot& slot, int threads) {
  std::vector<const ConnectorDeclaration*> seen(static_cast<std::size_t>(threads));
  std::vector<std::thread> pool;
  for (int i = 0; i < threads; ++i) pool.emplace_back([&, i] { seen[static_cast<std::size_t>(i)] = slot.get(); });
  for (auto& t : pool) t.join();
  return seen;
}

TEST(DeclarationSlot, ConcurrentFirstCallersShareOneLoad) {
  loads = 0;
  std::string_view reoon;
  for (const EmbeddedDeclaration& e : embedded_declarations()) {
    if (e.provider == "reoon") reoon = e.text;
  }
  DeclarationSlot slot(reoon, counting_loader);
  auto seen = from_threads(slot, 8);
  EXPECT_EQ(loads.load(), 1);
  ASSERT_NE(seen.front(), nullptr);
  for (const ConnectorDeclaration* d : seen) EXPECT_EQ(d, seen.front());
  EXPECT_EQ(slot.get(), seen.front());
}

TEST(DeclarationSlot, ARefusedTextStaysAbsentWithoutASecondLoad) {
  loads = 0;
  DeclarationSlot slot(kRefused, counting_loader);
  EXPECT_EQ(slot.get(), nullptr);
  EXPECT_EQ(slot.get(), nullptr);
  EXPECT_EQ(loads.load(), 1);
}

TEST(DeclarationSlot, ALoadCutShortIsRunAgain) {
  ThrowOnce::calls = 0;
  DeclarationSlot slot(kRefused, &ThrowOnce::load);
  EXPECT_THROW(slot.get(), std::bad_alloc);
  EXPECT_EQ(slot.get(), nullptr);
  EXPECT_EQ(ThrowOnce::calls, 2);
}

TEST(DeclarationGetters, FixedOrderOfTheTwentyFourProviders) {
  const std::vector<std::string_view> expected = {
      "leadmagic", "millionverifier", "findymail",  "bounceban", "reoon",    "prospeo", "icypeas", "emailbison",
      "blitz",     "smartlead",       "instantly",  "serper",    "parallel", "spider",  "exa",     "anthropic",
      "openai",    "leadocean",       "theirstack", "apify",     "datagma",  "zenrows", "aiark",   "adyntel"};
  std::vector<std::string_view> order;
  for (const DeclarationGetter& g : declaration_getters()) {
    order.push_back(g.provider);
    const ConnectorDeclaration* d = g.get();
    ASSERT_NE(d, nullptr) << g.provider;
    EXPECT_EQ(d->catalog.id, g.provider);
    EXPECT_EQ(g.get(), d);
  }
  EXPECT_EQ(order, expected);

  std::vector<std::string_view> registry(registry_provider_order().begin(), registry_provider_order().end());
  EXPECT_EQ(registry.size(), 24u);
  std::sort(registry.begin(), registry.end());
  std::vector<std::string_view> sorted = expected;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(registry, sorted);
  EXPECT_EQ(provider_declaration("nope"), nullptr);
}

TEST(KeyTestOutcome, StatusAndBodyGiveTheOutcome) {
  struct Case {
    std::uint16_t status;
    std::string_view body;
    KeyTestOutcome outcome;
  };
  const Case cases[] = {
      {200, "{}", KeyTestOutcome::Accepted},
      {204, "null", KeyTestOutcome::Accepted},
      {299, "{}", KeyTestOutcome::Accepted},
      {199, "{}", KeyTestOutcome::Failed},
      {300, "{}", KeyTestOutcome::Failed},
      {401, "\"\"", KeyTestOutcome::Rejected},
      {403, "{}", KeyTestOutcome::Rejected},
      {402, "{}", KeyTestOutcome::Failed},
      {404, "{}", KeyTestOutcome::Failed},
      {429, "{}", KeyTestOutcome::RateLimited},
      {400, R"({"error_code": "INVALID_API_KEY"})", KeyTestOutcome::Rejected},
      {400, R"({"error_code": "invalid_api_key"})", KeyTestOutcome::Failed},
      {400, R"({"error_code": 5})", KeyTestOutcome::Failed},
      {400, R"({"error": "x"})", KeyTestOutcome::Failed},
      {400, R"(["INVALID_API_KEY"])", KeyTestOutcome::Failed},
      {500, R"({"error_code": "INVALID_API_KEY"})", KeyTestOutcome::Failed},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(key_test_outcome(c.status, *platform::json::parse(c.body)), c.outcome) << c.status << " " << c.body;
  }
}

}  // namespace
}  // namespace korvell::connectors
