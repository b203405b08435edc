// The tally of a field type change's dry run: every stored value of the
// field is converted and fed here in record-id order; the summary tells how
// many convert, how many cannot and how many become empty, with up to five
// examples (failures first).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/cell_value.hpp"
#include "model/validation/cell_checks.hpp"

namespace korvell::model {

inline constexpr std::size_t kTypeChangeSamples = 5;

struct TypeChangeSample {
  std::string record_id;
  CellValue stored;
  CellCoercion outcome;
  bool operator==(const TypeChangeSample&) const = default;
};

struct TypeChangeTally {
  std::vector<TypeChangeSample> failed_samples;     // at most 5
  std::vector<TypeChangeSample> converted_samples;  // at most 5
  std::uint64_t converted = 0;
  std::uint64_t not_convertible = 0;
  std::uint64_t emptied = 0;
};

struct TypeChangePreview {
  std::vector<TypeChangeSample> samples;  // failures first, at most 5
  std::uint64_t converted = 0;
  std::uint64_t not_convertible = 0;
  std::uint64_t emptied = 0;
  bool operator==(const TypeChangePreview&) const = default;
};

void type_change_tally_add(TypeChangeTally& tally, std::string record_id, const CellValue& stored,
                           const CellCoercion& outcome);
TypeChangePreview type_change_tally_finish(TypeChangeTally tally);

}  // namespace korvell::model
