// Checks of a Kit's input mapping against the fields of the table it is
// applied to, and of the identifiers its steps use.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "model/field_type.hpp"

namespace korvell::model {

enum class KitValueType : std::uint8_t { Text, Number, Boolean, Date, Json, Any };

struct KitInput {
  std::string name;
  KitValueType value_type = KitValueType::Any;
};

struct KitStep {
  std::string id;
};

// Input name -> field id.
using KitMapping = std::map<std::string, std::string, std::less<>>;
using KitTableField = std::pair<std::string, FieldType>;  // (field id, type)

struct KitMappingProblem {
  struct Unmapped {
    std::string input;
    bool operator==(const Unmapped&) const = default;
  };
  struct FieldMissing {
    std::string input;
    std::string field_id;
    bool operator==(const FieldMissing&) const = default;
  };
  struct TypeMismatch {
    std::string input;
    std::string field_id;
    bool operator==(const TypeMismatch&) const = default;
  };
  std::variant<Unmapped, FieldMissing, TypeMismatch> kind;
  bool operator==(const KitMappingProblem&) const = default;
};

// The kind of value a field holds as a Kit compares it; none (compatible
// with everything) for enrichment fields and formulas without a result type.
std::optional<KitValueType> kit_field_value_kind(const FieldType& type);

// Yields the problems one at a time, at most one per input, in input order.
class KitMappingProblems {
 public:
  KitMappingProblems(std::span<const KitInput> inputs, const KitMapping& mapping, std::span<const KitTableField> fields)
      : inputs_(inputs), mapping_(mapping), fields_(fields) {}
  // The next problem; none when the inputs are exhausted.
  std::optional<KitMappingProblem> next();

 private:
  std::span<const KitInput> inputs_;
  const KitMapping& mapping_;
  std::span<const KitTableField> fields_;
  std::size_t at_ = 0;
};

// REQUIRES: inputs, mapping and fields outlive the sequence.
KitMappingProblems kit_mapping_problems(std::span<const KitInput> inputs, const KitMapping& mapping,
                                        std::span<const KitTableField> fields);

std::set<std::string> kit_step_id_set(std::span<const KitStep> steps);

// True when some name is not in the set or occurs a second time.
bool names_known_once(std::span<const std::string> names, const std::set<std::string>& known);

}  // namespace korvell::model
