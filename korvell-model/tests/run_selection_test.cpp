#include "model/run_selection.hpp"

#include <gtest/gtest.h>

namespace korvell::model {
namespace {

EnrichmentRunOptions options(EnrichmentRunMode mode) { return {std::move(mode), false, std::nullopt, std::nullopt}; }
EnrichmentRunMode first(std::uint64_t n) { return {EnrichmentRunMode::First{n}}; }
EnrichmentRunMode range(std::uint64_t a, std::uint64_t b) { return {EnrichmentRunMode::Range{a, b}}; }
EnrichmentRunMode record(std::string id) { return {EnrichmentRunMode::Record{std::move(id)}}; }
EnrichmentRunMode all() { return {EnrichmentRunMode::All{}}; }

EnrichmentRunOptions with_ids(EnrichmentRunMode mode, std::vector<std::string> ids) {
  auto o = options(std::move(mode));
  o.record_ids = std::move(ids);
  return o;
}

std::vector<std::string> ids(std::size_t n) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back("r" + std::to_string(i));
  return out;
}

TEST(RunSelection, Limits) {
  const std::uint64_t top = std::uint64_t{1} << 63;
  auto with_predicate = [](EnrichmentRunMode mode) {
    auto o = options(std::move(mode));
    o.predicate_id = "p";
    return o;
  };
  struct Case {
    EnrichmentRunOptions options;
    std::optional<std::string> subject;
  };
  const std::vector<Case> cases = {
      {options(first(0)), "enrichment run range"},
      {options(first(1)), std::nullopt},
      {options(range(1, 1)), std::nullopt},
      {options(range(0, 5)), "enrichment run range"},
      {options(range(6, 5)), "enrichment run range"},
      {options(range(1, top)), std::nullopt},
      {options(range(1, top + 1)), "enrichment run range"},
      {options(record(std::string(128, 'a'))), std::nullopt},
      {options(record(std::string(129, 'a'))), "record"},
      {options(record("")), "record"},
      {options(record("a-b")), "record"},
      {options(all()), std::nullopt},
      {with_predicate(all()), "enrichment run predicate"},
      {with_predicate(record("a-b")), "record"},
      {with_ids(all(), ids(100)), std::nullopt},
      {with_ids(all(), ids(101)), "enrichment run records"},
      {with_ids(all(), {}), "enrichment run records"},
      {with_ids(first(1), {"a"}), "enrichment run records"},
      {with_ids(all(), {"a", "b", "a"}), "enrichment run records"},
      {with_ids(all(), {"a b"}), "enrichment run records"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    auto result = validate_run_selection(cases[i].options);
    if (cases[i].subject) {
      ASSERT_FALSE(result) << i;
      EXPECT_EQ(result.error(), ModelError::invalid_value(*cases[i].subject)) << i;
    } else {
      EXPECT_TRUE(result) << i;
    }
  }
}

TEST(RunSelection, FingerprintIsCompactAndEscaped) {
  EXPECT_EQ(enrichment_fingerprint_json("p", "r1", "ab", "cd"),
            R"({"provider_id":"p","record_id":"r1","input_hash":"ab","config_hash":"cd"})");
  EXPECT_EQ(
      enrichment_fingerprint_json("p", "a\"b\\/\n\x01é", "", ""),
      "{\"provider_id\":\"p\",\"record_id\":\"a\\\"b\\\\/\\n\\u0001é\",\"input_hash\":\"\",\"config_hash\":\"\"}");
}

TEST(RunSelection, CredentialChoice) {
  EnrichmentConfig config;
  EXPECT_EQ(run_credential_id(config, std::nullopt), std::nullopt);
  config.custom_http = CustomHttpMethodConfig{};
  config.custom_http->credential_id = "k1";
  EXPECT_EQ(run_credential_id(config, std::nullopt), "k1");
  config.credential_id = "column";
  EXPECT_EQ(run_credential_id(config, std::nullopt), "column");
  EXPECT_EQ(run_credential_id(config, "caller"), "caller");
}

}  // namespace
}  // namespace korvell::model
