#include "storage/tables/rows/dedupe/dedupe_rules.hpp"

namespace korvell::storage {

DuplicateOf duplicate_of(const formula::DuplicateTarget& target) {
  if (const auto* stored = std::get_if<formula::StoredDuplicate>(&target)) {
    return DuplicateOf{DuplicateOf::ExistingRecord{stored->id}};
  }
  return DuplicateOf{DuplicateOf::IncomingRow{std::get<formula::IncomingDuplicate>(target).position}};
}

FieldTypeMap stored_field_types(const std::vector<FieldDef>& fields) {
  FieldTypeMap types;
  for (const auto& f : fields) {
    if (f.type.kind() != model::FieldTypeKind::Formula) types.emplace(f.id, f.type);
  }
  return types;
}

formula::DedupeFieldMap dedupe_field_map(const FieldTypeMap& stored) {
  formula::DedupeFieldMap map;
  for (const auto& [id, type] : stored) map.emplace(id, type.kind());
  return map;
}

Result<void> check_plan_fields(const DedupePlan& plan, const FieldTypeMap& stored) {
  if (plan.tiers.empty() || plan.tiers.size() > formula::kMaxDedupeTiers) return invalid_value("dedupe keys");
  for (const auto& tier : plan.tiers) {
    if (tier.empty() || tier.size() > formula::kMaxDedupeTierFields) return invalid_value("dedupe keys");
    for (const auto& id : tier) {
      if (!stored.contains(id)) return invalid_value("dedupe keys");
    }
  }
  return {};
}

}  // namespace korvell::storage
