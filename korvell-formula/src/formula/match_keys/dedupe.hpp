// De-duplication of a table's records through tiers of key fields. A tier is
// a short list of fields whose match keys must all be equal; two records that
// share the key of any one tier are duplicates, and duplicates are
// transitive. Pure computations over values handed in.
//
// Dedupe key text (kept per record in the duplicate-key index): the tier's
// position as a decimal integer, then for each field of the tier, in order,
// U+001F and that field's cell match key. "0\x1Fjane@example.com" is the key
// of an e-mail-only first tier.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/cell_value.hpp"
#include "model/field_type.hpp"
#include "model/model_error.hpp"
#include "model/table_dedupe.hpp"

namespace korvell::formula {

using DedupeTier = std::vector<std::string>;

inline constexpr std::size_t kMaxDedupeTiers = 5;
inline constexpr std::size_t kMaxDedupeTierFields = 4;
inline constexpr char kDedupeKeySeparator = '\x1F';

// A table's stored de-duplication setting.
using model::TableDedupe;

// The tiers in force and the survivor rule (false keeps the oldest record).
struct DedupeSpec {
  std::vector<DedupeTier> tiers;
  bool keep_newest = false;
  bool operator==(const DedupeSpec&) const = default;
};

// The table's fields by id; only the type's variant matters.
using DedupeFieldMap = std::map<std::string, model::FieldTypeKind, std::less<>>;

struct DedupeRecord {
  std::string id;
  std::int64_t created_at_utc_ms = 0;
  std::map<std::string, model::CellValue, std::less<>> values;
};

struct DuplicateGroup {
  std::string keep_id;
  std::vector<std::string> remove_ids;            // in survivor order
  std::map<std::string, model::CellValue> fills;  // values the kept record takes over
  bool operator==(const DuplicateGroup&) const = default;
};

// 1 to 5 tiers of 1 to 4 field ids ("dedupe keys"), each id 1 to 128 bytes of
// ASCII letters, digits and "_" ("field"). The ids need not exist.
model::ModelResult<void> validate_dedupe_tiers(std::span<const DedupeTier> tiers);

// None when disabled; otherwise the stored tiers less those naming a field the
// table lacks (the tiers behind move forward, which changes their keys).
std::optional<DedupeSpec> active_dedupe_spec(const TableDedupe& setting, const DedupeFieldMap& fields);

// At most one key per tier, in tier order; a tier whose fields are not all
// present with a match key gives none.
std::vector<std::string> dedupe_keys_for_record(const std::map<std::string, model::CellValue, std::less<>>& values,
                                                const DedupeFieldMap& fields, std::span<const DedupeTier> tiers);

// The groups of duplicates, ordered by the id of the record that stays.
model::ModelResult<std::vector<DuplicateGroup>> dedupe(std::span<const DedupeRecord> records,
                                                       const DedupeFieldMap& fields, const DedupeSpec& spec);

}  // namespace korvell::formula
