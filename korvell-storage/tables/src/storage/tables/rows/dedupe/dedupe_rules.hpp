// The storage side of the formula language's de-duplication rules: the plan
// type, the stored (non-Formula) fields a plan may use, and what an incoming
// row duplicates, in the form the table commands hand out.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "formula/match_keys/dedupe.hpp"
#include "formula/match_keys/incoming_duplicates.hpp"
#include "storage/database/storage_result.hpp"
#include "storage/records/record_reading.hpp"

namespace korvell::storage {

// Tiers of field ids and the survivor rule.
using DedupePlan = formula::DedupeSpec;
using formula::DuplicateGroup;

struct DuplicateOf {
  struct ExistingRecord {
    std::string record_id;
    bool operator==(const ExistingRecord&) const = default;
  };
  struct IncomingRow {
    std::size_t row = 0;
    bool operator==(const IncomingRow&) const = default;
  };
  std::variant<ExistingRecord, IncomingRow> of;
  bool operator==(const DuplicateOf&) const = default;
};

DuplicateOf duplicate_of(const formula::DuplicateTarget& target);
// Every field of the table except Formula fields.
FieldTypeMap stored_field_types(const std::vector<FieldDef>& fields);
formula::DedupeFieldMap dedupe_field_map(const FieldTypeMap& stored);
// InvalidValue "dedupe keys" unless the plan has 1 to 5 tiers of 1 to 4
// fields, every one a stored field.
Result<void> check_plan_fields(const DedupePlan& plan, const FieldTypeMap& stored);

}  // namespace korvell::storage
