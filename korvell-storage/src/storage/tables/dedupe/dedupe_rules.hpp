// The matching rules of duplicate detection: the canonical key text of a
// cell, the plan that a table's deduplication spec resolves to, the key texts
// of a record, the decision over incoming rows, and the grouping of stored
// rows. None of these touches the database.
//
// A record's key for plan tier i: the decimal i, U+001F, then the canonical
// texts of the tier's fields joined by U+001F; no key when a field of the
// tier is missing, blank or has no canonical text.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "model/cell_value.hpp"
#include "model/field_type.hpp"
#include "model/table_dedupe.hpp"
#include "storage/storage_result.hpp"
#include "storage/tables/record_reading.hpp"

namespace korvell::storage {

inline constexpr char kKeySeparator = '\x1F';
inline constexpr std::size_t kMaxDedupeTiers = 5;
inline constexpr std::size_t kMaxDedupeTierFields = 4;

struct DedupePlan {
  std::vector<std::vector<std::string>> tiers;
  bool keep_newest = false;
  bool operator==(const DedupePlan&) const = default;
};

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

struct IncomingDecision {
  std::vector<std::size_t> skipped_rows;
  std::vector<std::string> deleted_record_ids;
  std::map<std::size_t, DuplicateOf> row_matches;
};

struct ScanRow {
  std::string record_id;
  std::int64_t created_at_utc_ms = 0;
  CellMap values;
};

struct DuplicateGroup {
  std::string keep_record_id;
  std::vector<std::string> remove_record_ids;
  CellMap fill;
  bool operator==(const DuplicateGroup&) const = default;
};

// Blank: the empty value, or text that is empty or only white space.
bool is_blank_cell(const model::CellValue& value);
std::optional<std::string> cell_match_key(const model::FieldType& type, const model::CellValue& value);
// Every field of the table except Formula fields.
FieldTypeMap stored_field_types(const std::vector<FieldDef>& fields);
std::optional<DedupePlan> active_dedupe_plan(const model::TableDedupe& spec, const FieldTypeMap& stored);
std::vector<std::string> dedupe_record_keys(const CellMap& values, const FieldTypeMap& stored,
                                            const std::vector<std::vector<std::string>>& tiers);
IncomingDecision decide_incoming_duplicates(const std::map<std::string, std::vector<std::string>>& stored_by_key,
                                            const std::vector<std::vector<std::string>>& row_keys, bool keep_newest);
// InvalidValue "dedupe keys" for a plan out of bounds or naming a field that
// is not stored.
Result<std::vector<DuplicateGroup>> dedupe(const std::vector<ScanRow>& rows, const FieldTypeMap& stored,
                                           const DedupePlan& plan);

}  // namespace korvell::storage
