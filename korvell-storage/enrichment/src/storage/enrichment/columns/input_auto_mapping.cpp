#include "storage/enrichment/columns/input_auto_mapping.hpp"

#include <algorithm>

#include "formula/functions/argument_text.hpp"
#include "platform/unicode/ascii_case.hpp"
#include "storage/database/ids.hpp"
#include "storage/enrichment/table_methods/method_catalog.hpp"

namespace korvell::storage {
namespace {

using model::InputBinding;

bool names_profiled_field(const std::vector<FieldProfile>& fields, const std::string& text) {
  std::string wanted = platform::unicode::ascii_lower(trim_text(text));
  return std::any_of(fields.begin(), fields.end(), [&](const FieldProfile& f) {
    return f.id == text || platform::unicode::ascii_lower(f.label) == wanted;
  });
}

std::vector<model::FieldCandidate> candidates_of(const std::vector<FieldProfile>& fields) {
  std::vector<model::FieldCandidate> candidates;
  for (const auto& f : fields) {
    if (f.type == "json" || f.type == "enrichment") continue;
    candidates.push_back({f.id, f.label, f.kind});
  }
  return candidates;
}

void bind_input(model::EnrichmentConfig& config, std::vector<MappedInput>& mapped, const std::string& input,
                const model::FieldMatch& match) {
  config.input_map[input] = InputBinding{InputBinding::Field{match.field_id}};
  mapped.push_back({input, match.field_id, match.field_label, match.reason});
}

}  // namespace

std::optional<model::FieldMatch> match_input_to_field(const std::vector<model::FieldCandidate>& candidates,
                                                      std::string_view input) {
  std::string name(input);
  std::replace(name.begin(), name.end(), '_', ' ');
  auto result = model::semantic_field_matches(name, candidates);
  if (const auto* matched = std::get_if<model::SemanticFieldMatches::Matched>(&result.result)) return matched->match;
  return std::nullopt;
}

Result<std::pair<model::EnrichmentConfig, std::vector<MappedInput>>> auto_map_inputs(
    model::EnrichmentConfig config, const std::vector<FieldProfile>& fields) {
  auto candidates = candidates_of(fields);
  std::vector<MappedInput> mapped;
  for (auto& [input, binding] : config.input_map) {
    auto* field = std::get_if<InputBinding::Field>(&binding.kind);
    if (!field || names_profiled_field(fields, field->field_id)) continue;
    auto result = model::semantic_field_matches(field->field_id, candidates);
    if (const auto* close = std::get_if<model::SemanticFieldMatches::Candidates>(&result.result)) {
      ModelError::UnresolvedName unresolved{field->field_id, {}};
      for (std::size_t i = 0; i < close->matches.size() && i < 3; ++i) {
        unresolved.candidates.push_back(close->matches[i].field_label);
      }
      return fail(std::move(unresolved));
    }
    if (const auto* matched = std::get_if<model::SemanticFieldMatches::Matched>(&result.result)) {
      const auto& match = matched->match;
      field->field_id = match.field_id;
      mapped.push_back({input, match.field_id, match.field_label, match.reason});
    }
  }
  auto signature = method_input_signature(config.provider_id, config.method_id);
  if (!signature) return std::make_pair(std::move(config), std::move(mapped));
  std::vector<std::string> missing;
  for (const auto& input : signature->required) {
    if (!config.input_map.contains(input)) missing.push_back(input);
  }
  if (!signature->required_any_of.empty()) {
    bool satisfied =
        std::any_of(signature->required_any_of.begin(), signature->required_any_of.end(), [&](const auto& group) {
          return std::all_of(group.begin(), group.end(),
                             [&](const std::string& input) { return config.input_map.contains(input); });
        });
    if (!satisfied) {
      for (const auto& group : signature->required_any_of) {
        bool bindable = std::all_of(group.begin(), group.end(), [&](const std::string& input) {
          return config.input_map.contains(input) || match_input_to_field(candidates, input).has_value();
        });
        if (!bindable) continue;
        for (const auto& input : group) {
          if (!config.input_map.contains(input)) missing.push_back(input);
        }
        break;
      }
    }
  }
  for (const auto& input : missing) {
    if (auto match = match_input_to_field(candidates, input)) bind_input(config, mapped, input, *match);
  }
  return std::make_pair(std::move(config), std::move(mapped));
}

}  // namespace korvell::storage
