// A view's filter: a tree of groups, each joining its conditions and nested
// groups with "and" or "or". A condition tests one field (or the member at a
// JSON path inside a JSON cell) with an operator and an operand. Limits on
// depth, counts and operator/operand pairs belong to the query compiler; these
// are plain values. The stored JSON form is "contract/interface/filter_json.hpp".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace korvell::model {

enum class FilterCombinator : std::uint8_t { And, Or };

// In the order of their stored names (the order of "unknown variant" lists).
enum class FilterOperator : std::uint8_t {
  IsEmpty,
  IsNotEmpty,
  Is,
  IsNot,
  Contains,
  DoesNotContain,
  StartsWith,
  EndsWith,
  DomainIs,
  IsAnyOf,
  IsNoneOf,
  Eq,
  Ne,
  Lt,
  Lte,
  Gt,
  Gte,
  IsTrue,
  IsFalse,
  Before,
  After,
  OnOrBefore,
  OnOrAfter,
  Between,
  HasAnyOf,
  HasAllOf,
  HasNoneOf,
  IsExactly,
  FoundBy,
};

inline constexpr std::size_t kFilterOperatorCount = 29;

// "is_empty" … "found_by", indexed by FilterOperator.
std::span<const std::string_view> filter_operator_names();
std::string_view filter_operator_name(FilterOperator op);
std::string_view filter_combinator_name(FilterCombinator c);  // "and", "or"

// The operand of a condition. Numbers are finite doubles; date texts and
// relative-date keys are kept as given and understood by the query compiler.
class FilterValue {
 public:
  struct Text {
    std::string value;
    bool operator==(const Text&) const = default;
  };
  struct Number {
    double value = 0;
    bool operator==(const Number&) const = default;
  };
  struct Boolean {
    bool value = false;
    bool operator==(const Boolean&) const = default;
  };
  struct TextList {
    std::vector<std::string> values;
    bool operator==(const TextList&) const = default;
  };
  struct NumberRange {
    double start = 0;
    double end = 0;
    bool operator==(const NumberRange&) const = default;
  };
  struct NumberList {
    std::vector<double> values;
    bool operator==(const NumberList&) const = default;
  };
  struct None {
    bool operator==(const None&) const = default;
  };
  struct Date {
    std::string value;
    bool operator==(const Date&) const = default;
  };
  struct DateRange {
    std::string start;
    std::string end;
    bool operator==(const DateRange&) const = default;
  };
  struct RelativeDate {
    std::string value;
    bool operator==(const RelativeDate&) const = default;
  };

  // Alternatives in the order of their kinds.
  using Variant =
      std::variant<Text, Number, Boolean, TextList, NumberRange, NumberList, None, Date, DateRange, RelativeDate>;

  enum class Kind : std::uint8_t {
    Text,
    Number,
    Boolean,
    TextList,
    NumberRange,
    NumberList,
    None,
    Date,
    DateRange,
    RelativeDate,
  };

  FilterValue() : v_(None{}) {}
  template <typename V>
  requires std::is_constructible_v<Variant, V&&> &&
      (!std::is_same_v<std::remove_cvref_t<V>, FilterValue>)FilterValue(V&& v)
      : v_(std::forward<V>(v)) {}

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  const Variant& variant() const { return v_; }
  Variant& variant() { return v_; }
  template <typename V>
  const V* get_if() const {
    return std::get_if<V>(&v_);
  }

  bool operator==(const FilterValue&) const = default;

 private:
  Variant v_;
};

// "text", "number", "boolean", "text_list", "number_range", "number_list",
// "none", "date", "date_range", "relative_date", indexed by FilterValue::Kind.
std::span<const std::string_view> filter_value_kind_names();
std::string_view filter_value_kind_name(FilterValue::Kind kind);

struct FilterCondition {
  std::string field_id;
  FilterOperator op = FilterOperator::IsEmpty;
  FilterValue value;
  std::optional<std::string> json_path;  // test the member at this path of a JSON cell
  bool operator==(const FilterCondition&) const = default;
};

struct FilterGroup {
  FilterCombinator combinator = FilterCombinator::And;
  std::vector<FilterCondition> items;
  std::vector<FilterGroup> groups;
  bool operator==(const FilterGroup&) const = default;
};

// The empty filter (an "and" root with nothing in it) passes every record.
struct FilterSpec {
  FilterGroup root;
  bool operator==(const FilterSpec&) const = default;
};

// No condition at any level.
bool filter_is_empty(const FilterGroup& group);
bool filter_is_empty(const FilterSpec& filter);

// 1 for a group without sub-groups, else 1 plus the deepest sub-group.
std::size_t filter_group_depth(const FilterGroup& group);

// Calls visit on every condition: a group's own conditions in order, then
// each sub-group's, depth first.
template <typename Visitor>
void visit_filter_conditions(FilterGroup& group, Visitor&& visit) {
  for (auto& condition : group.items) visit(condition);
  for (auto& sub : group.groups) visit_filter_conditions(sub, visit);
}

}  // namespace korvell::model
