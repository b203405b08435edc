// Which JSON paths of a JSON-valued column deserve a lookup column of their
// own, and what to call them. Works on the first 50 rows of the table:
// paths held by at least half of them are proposed (paths a provider method
// declares, whatever their share), most common first, never a path that
// already has a lookup column or a provider's bookkeeping under "/_korvell".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/json/value.hpp"

#include "storage/records/record_reading.hpp"

namespace korvell::storage {

inline constexpr std::size_t kMaxLookupSuggestions = 20;
inline constexpr double kSuggestedCoverage = 0.5;
inline constexpr std::string_view kReservedResultPrefix = "/_korvell";

struct LookupSuggestion {
  std::string label;
  std::string json_path;
  bool operator==(const LookupSuggestion&) const = default;
};

// One path found in the sampled values: its kind ("mixed" when rows
// disagree; array elements under "/*") and the share of rows holding it,
// rounded to hundredths.
struct SampledPath {
  std::string path;
  std::string kind;
  double coverage = 0;
};

struct LookupRequest {
  std::string label;
  std::optional<std::string> json_path;
};

struct LookupRequestOutcome {
  struct Resolved {
    std::string label;
    std::string json_path;
    std::string table_id;
    std::string source_field_id;
    std::string sample_record_id;
  };
  struct Unresolved {
    std::string label;
    std::vector<std::string> candidates;  // at most 20
  };
  std::variant<Resolved, Unresolved, ModelError> outcome;
};

inline constexpr std::size_t kMaxLookupCandidates = 20;

Result<std::vector<LookupSuggestion>> recommend_lookup_paths(WorkspaceStore& store, std::string_view table_id,
                                                             const std::optional<std::string>& source_field_name);
// The named field, or the one Json or Enrichment field (a Json field among
// several when it is the only one); UnresolvedName otherwise.
Result<FieldDef> resolve_lookup_source(const std::vector<FieldDef>& fields, const std::optional<std::string>& name);
std::vector<SampledPath> sampled_json_paths(std::string_view field_id, const std::vector<RecordRow>& rows);
// Each sampled row whose source cell holds JSON text, with that text parsed.
std::vector<std::pair<std::string, platform::json::Value>> sampled_source_json(const std::vector<RecordRow>& rows,
                                                                               std::string_view source_field_id);
// One outcome per request, in request order: an explicit path is normalised;
// a label is matched against the sampled paths by its key, then by its
// meaning; a resolved path needs a sampled row that holds it.
std::vector<LookupRequestOutcome> match_lookup_requests(
    const std::vector<LookupRequest>& requests, const std::vector<SampledPath>& shape,
    const std::vector<std::pair<std::string, platform::json::Value>>& sampled,
    const std::optional<std::string>& sample_record_id, std::string_view table_id, std::string_view source_field_id);
// The last n path segments that are not array indexes, as capitalised words
// ("id" as "ID").
std::string lookup_label_for_path(std::string_view path, std::size_t n);

}  // namespace korvell::storage
