// Why an aggregate spec was refused, in terms an agent can act on: the path
// of the offending member in the spec's JSON form, a sentence, and the
// values that would be accepted instead.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "contract/interface/aggregate_spec.hpp"
#include "model/field_def.hpp"
#include "model/model_error.hpp"

namespace korvell::query {

struct AggregateIssue {
  std::string param;
  std::string reason;
  std::vector<std::string> suggestions;
  bool operator==(const AggregateIssue&) const = default;
};

std::optional<AggregateIssue> explain_aggregate_spec(const contract::AggregateSpec& spec,
                                                     std::span<const model::FieldDef> fields);
std::string describe_field_kind(const model::FieldDef& field, std::span<const model::FieldDef> fields);
std::vector<std::string> valid_operations_for_field(const contract::Metric& metric,
                                                    std::span<const model::FieldDef> fields);
std::string issue_reason_text(const model::ModelError& error);

}  // namespace korvell::query
