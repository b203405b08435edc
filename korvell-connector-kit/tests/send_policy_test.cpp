#include <gtest/gtest.h>

#include <limits>

#include "connector_kit/send_policy.hpp"

namespace korvell::connector_kit {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
// Sun, 06 Nov 1994 08:49:37 GMT
constexpr std::int64_t kNov1994 = 784111777'000;

TEST(RetryAfter, SecondsAndHttpDates) {
  struct Case {
    std::string_view text;
    std::int64_t now;
    std::optional<std::uint64_t> expected;
  };
  const Case cases[] = {
      {"120", 0, 120'000},
      {"  7 ", 0, 7'000},
      {"0", 0, 0},
      {"9999999999999999999999999", 0, kMax},
      {"18446744073709552", 0, kMax},  // the product overflows
      {"", 0, std::nullopt},
      {"soon", 0, std::nullopt},
      {"+5", 0, std::nullopt},
      {"1.5", 0, std::nullopt},
      {"5s", 0, std::nullopt},
      {"Sun, 06 Nov 1994 08:49:37 GMT", kNov1994 - 30'000, 30'000},
      {"Sun, 06 Nov 1994 08:49:37 GMT", kNov1994 + 1, 0},
      {"Sunday, 06-Nov-94 08:49:37 GMT", kNov1994 - 1'000, 1'000},
      {"Sun Nov  6 08:49:37 1994", kNov1994 - 2'000, 2'000},
      {"Sun, 06 Nov 1994 08:49:37 GMT trailing", 0, std::nullopt},
      {"Thu, 01 Jan 1960 00:00:00 GMT", 0, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(retry_after_ms(c.text, c.now), c.expected) << c.text;
}

TEST(ScaleDecimal, RoundsTheFractionUpAndSaturates) {
  struct Case {
    std::string_view text;
    std::uint64_t unit;
    std::optional<std::uint64_t> expected;
  };
  const Case cases[] = {
      {"2", 60'000, 120'000},
      {"1.5", 1'000, 1'500},
      {"0.0001", 1'000, 1},
      {"1.2345678919", 1'000, 1'235},
      {"5.", 1'000, 5'000},
      {".5", 1'000, std::nullopt},
      {"-1", 1'000, std::nullopt},
      {"1e3", 1, std::nullopt},
      {"1.2.3", 1, std::nullopt},
      {"", 1, std::nullopt},
      {"99999999999999999999", 1'000, kMax},
  };
  for (const auto& c : cases) EXPECT_EQ(scale_decimal(c.text, c.unit), c.expected) << c.text;
}

TEST(ClassifyProviderAttempt, StatusTable) {
  EXPECT_EQ(classify_provider_attempt(StatusOutcome{204}, 0, 0), AttemptDecision(AttemptSucceeded{204}));
  EXPECT_EQ(classify_provider_attempt(StatusOutcome{429}, 0, 0), AttemptDecision(AttemptRateLimited{429}));
  EXPECT_EQ(classify_provider_attempt(StatusOutcome{401}, 0, 0), AttemptDecision(AttemptCredentialRejected{401}));
  EXPECT_EQ(classify_provider_attempt(StatusOutcome{403}, 0, 0), AttemptDecision(AttemptCredentialRejected{403}));
  // Payment required is not a rejected key.
  EXPECT_EQ(classify_provider_attempt(StatusOutcome{402}, 0, 0), AttemptDecision(AttemptFailed{false}));
  EXPECT_EQ(classify_provider_attempt(StatusOutcome{404}, 0, 0), AttemptDecision(AttemptFailed{false}));
  EXPECT_EQ(classify_provider_attempt(StatusOutcome{503}, 3, 0), AttemptDecision(AttemptFailed{true}));
  EXPECT_EQ(classify_provider_attempt(FlaggedOutcome{true}, 0, 0), AttemptDecision(AttemptFailed{true}));
  const model::ModelError lost = model::ModelError::ProviderTransport{model::ProviderTransportFailure::PostDispatchIo};
  EXPECT_EQ(classify_provider_attempt(lost, 0, 0), AttemptDecision(AttemptOther{lost}));
  for (std::uint32_t attempt = 0; attempt <= 2; ++attempt) {
    const std::uint64_t bound = std::uint64_t{1000} << attempt;
    for (std::uint64_t random : {std::uint64_t{0}, bound, bound + 1, kMax}) {
      for (std::uint16_t status : {408, 500, 503}) {
        auto decision = classify_provider_attempt(StatusOutcome{status}, attempt, random);
        ASSERT_TRUE(std::holds_alternative<AttemptRetry>(decision));
        EXPECT_LE(std::get<AttemptRetry>(decision).delay_ms, bound);
      }
    }
  }
  EXPECT_EQ(classify_provider_attempt(StatusOutcome{503}, 0, 1000), AttemptDecision(AttemptRetry{1000}));
}

TEST(ResetDelay, MomentsSecondsUnixTimesAndDurations) {
  // 2030-01-01T00:00:00Z is 1893456000 s.
  constexpr std::int64_t kNow = 1'893'455'990'000;
  struct Case {
    std::string_view text;
    std::int64_t now;
    std::optional<std::uint64_t> expected;
  };
  const Case cases[] = {
      {"30", 0, 30'000},
      {"1.5", 0, 1'500},
      {"0.0001", 0, 1},
      {".5", 0, std::nullopt},
      {"1700000000", 1'699'999'990'000, 10'000},
      {"1700000000", 1'700'000'000'001, 0},
      {"1m30s", 0, 90'000},
      {"250ms", 0, 250},
      {"2h", 0, 7'200'000},
      {"1.5s", 0, 1'500},
      {"1m 30s", 0, std::nullopt},
      {"1M", 0, std::nullopt},
      {"ms", 0, std::nullopt},
      {"90 ", 0, std::nullopt},
      {"1m30", 0, std::nullopt},
      {"", 0, std::nullopt},
      {"2030-01-01T00:00:00Z", kNow, 10'000},
      {"2030-01-01T01:00:00+01:00", kNow, 10'000},
      {"2030-01-01T00:00:00.5Z", kNow, 10'500},
      {"2020-01-01T00:00:00Z", kNow, 0},
      {"2030-01-01T00:00:00", kNow, std::nullopt},
      {"2030-01-01T00:00:00Z[UTC]", kNow, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_reset_delay(c.text, c.now), c.expected) << c.text;
}

}  // namespace
}  // namespace korvell::connector_kit
