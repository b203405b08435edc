// Checks and small records shared by every path that plans, records or
// repeats an enrichment run.
//
// Attempt fingerprint, compact, exactly these members in this order:
//   {"provider_id":"…","record_id":"…","input_hash":"…","config_hash":"…"}
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/enrichment_config.hpp"
#include "model/enrichment_run.hpp"
#include "model/model_error.hpp"

namespace korvell::model {

inline constexpr std::size_t kMaxRunRecordIds = 100;
// The zero-based position of the last row must fit a signed 64-bit integer.
inline constexpr std::uint64_t kMaxRunRangeEnd = std::uint64_t{1} << 63;

// "enrichment run range", "record", "enrichment run predicate",
// "enrichment run records"; first fault only.
ModelResult<void> validate_run_selection(const EnrichmentRunOptions& options);

std::string enrichment_fingerprint_json(std::string_view provider_id, std::string_view record_id,
                                        std::string_view input_hash, std::string_view config_hash);

// The caller's key, else the column's, else its custom HTTP method's.
std::optional<std::string> run_credential_id(const EnrichmentConfig& config,
                                             const std::optional<std::string>& caller_credential_id);

}  // namespace korvell::model
