// Web research columns: an enrichment column with provider "web_research" and
// method "research" whose settings ride in the configuration's kept member
// "web_research":
//
//   {"prompt": "<template naming fields as {field}>",
//    "page":   {"mode":"discover"} | {"mode":"exact","field_id":"..."},
//    "tier":   "fast" | "careful",                                     default "fast"
//    "model":  {"provider":"openai"|"anthropic"|"gemini"|"openrouter"|"managed",
//               "model":"<name>", "credential_id":"..."|null},
//    "search": {"kind":"managed"} | {"kind":"own_key","provider":"parallel"|"serper"|"exa",
//               "credential_id":"..."|null} | {"kind":"none"},           default managed
//    "output": <output schema>}
//
// Names match exactly; unknown members are ignored; tags may stand anywhere.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <variant>

#include "model/enrichment_config.hpp"
#include "model/model_error.hpp"
#include "platform/json/value.hpp"

namespace korvell::model {

inline constexpr std::size_t kMaxResearchModelNameChars = 100;

struct PageMode {
  struct Discover {
    bool operator==(const Discover&) const = default;
  };
  struct Exact {
    std::string field_id;  // the row's value of this field is the page
    bool operator==(const Exact&) const = default;
  };
  std::variant<Discover, Exact> mode;
  bool operator==(const PageMode&) const = default;
};

enum class ResearchTier : std::uint8_t { Fast, Careful };
enum class ModelProvider : std::uint8_t { Openai, Anthropic, Gemini, Openrouter, Managed };
enum class SearchProvider : std::uint8_t { Parallel, Serper, Exa };

struct ModelChoice {
  ModelProvider provider = ModelProvider::Managed;
  std::string model;
  std::optional<std::string> credential_id;
  bool operator==(const ModelChoice&) const = default;
};

struct SearchChoice {
  struct Managed {
    bool operator==(const Managed&) const = default;
  };
  struct OwnKey {
    SearchProvider provider = SearchProvider::Parallel;
    std::optional<std::string> credential_id;
    bool operator==(const OwnKey&) const = default;
  };
  struct None {
    bool operator==(const None&) const = default;
  };
  std::variant<Managed, OwnKey, None> kind;
  bool operator==(const SearchChoice&) const = default;
};

struct WebResearchConfig {
  std::string prompt;
  PageMode page;
  ResearchTier tier = ResearchTier::Fast;
  ModelChoice model;
  SearchChoice search;
  platform::json::Value output;
  bool operator==(const WebResearchConfig&) const = default;
};

// None without a "web_research" member; a member that does not read is
// InvalidArgument("web_research", <reader's text>).
ModelResult<std::optional<WebResearchConfig>> web_research_config(const KeptMembers& kept);

ModelResult<void> validate_web_research_config(const WebResearchConfig& config,
                                               const std::set<std::string, std::less<>>& table_field_ids);

}  // namespace korvell::model
