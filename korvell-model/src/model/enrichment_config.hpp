// EnrichmentConfig: how an enrichment column fills its cells: which provider
// method (or saved HTTP request) is called, where each input comes from in
// the row, which part of the answer lands in the cell, which rows a run
// covers, which key is used, and the optional run condition and per-row
// credit limit. Members this model does not know are kept by name and carried
// through unchanged (one of them, "web_research", configures web research
// columns).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "model/custom_http/custom_http_method.hpp"
#include "model/input_binding.hpp"
#include "model/model_error.hpp"
#include "platform/json/value.hpp"

namespace korvell::model {

inline constexpr std::uint32_t kMaxEnrichmentScopeCap = 100'000;
inline constexpr std::string_view kCustomHttpProviderId = "custom_http";
inline constexpr std::string_view kWebResearchProviderId = "web_research";
inline constexpr std::string_view kWebResearchMethodId = "research";
inline constexpr std::string_view kWebResearchMember = "web_research";

// Which rows a run of the column covers. One kind so far: the first n rows,
// at most cap.
struct EnrichmentScope {
  struct FirstN {
    std::uint32_t n = 0;
    std::uint32_t cap = 0;
    bool operator==(const FirstN&) const = default;
  };
  FirstN first_n;
  bool operator==(const EnrichmentScope&) const = default;
};

enum class CredentialSource : std::uint8_t { Managed, Byok };

// The run condition: a formula; rows where it is not true are not run.
struct RecordPredicate {
  std::string expression;
  std::map<std::string, std::uint64_t> field_map;
  InputMap frozen_input_map;
  bool operator==(const RecordPredicate&) const = default;
};

// Kept members by name, in byte order.
using KeptMembers = std::map<std::string, platform::json::Value>;

struct EnrichmentConfig {
  std::string provider_id;
  std::string method_id;
  InputMap input_map;
  std::string output_path;  // "/" for the whole answer
  EnrichmentScope scope;
  std::optional<std::string> credential_id;
  std::optional<CredentialSource> credential_source;
  std::optional<CustomHttpMethodConfig> custom_http;
  std::optional<RecordPredicate> run_condition;
  std::optional<std::uint32_t> max_credits_per_row;  // hundredths of a credit
  KeptMembers kept;
  bool operator==(const EnrichmentConfig&) const = default;
};

// The provider, method and credential ids ("provider", "method", "credential").
ModelResult<void> validate_enrichment_provider(const EnrichmentConfig& config);
// 1 <= n <= cap <= the largest cap ("enrichment scope").
ModelResult<void> validate_enrichment_scope(const EnrichmentScope& scope);

// The column check, first fault only: "provider", "method", "credential",
// "enrichment scope", "enrichment run condition", "web research config" (and
// the web research checks), "custom http config" (and the custom HTTP method
// checks), "enrichment input map", "enrichment source field", "field",
// "enrichment output path".
ModelResult<void> validate_enrichment_config(const EnrichmentConfig& config,
                                             const std::set<std::string, std::less<>>& table_field_ids);

}  // namespace korvell::model
