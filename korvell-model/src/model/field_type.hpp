// FieldType: the type of a column with its options. Twelve variants in a fixed
// order (the order of their tags and of their names in errors). Formula and
// Enrichment are computed: the system writes their cells, and a manual edit is
// kept as an override cell.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "model/field_options.hpp"
#include "model/formula_definition.hpp"
#include "model/indirect.hpp"
#include "model/model_error.hpp"
#include "model/select_config.hpp"

namespace korvell::model {

// Defined with the enrichment column configuration; held here by Indirect so
// that this header does not depend on it.
struct EnrichmentConfig;

enum class FieldTypeKind : std::uint8_t {
  Text,
  Number,
  Boolean,
  Date,
  Json,
  Formula,
  Enrichment,
  Url,
  Email,
  Phone,
  SingleSelect,
  MultiSelect,
};

class FieldType {
 public:
  struct Text {
    bool operator==(const Text&) const = default;
  };
  struct Number {
    NumberFormat format;
    bool operator==(const Number&) const = default;
  };
  struct Boolean {
    bool operator==(const Boolean&) const = default;
  };
  struct Date {
    DateOptions options;
    bool operator==(const Date&) const = default;
  };
  struct Json {
    bool operator==(const Json&) const = default;
  };
  struct Formula {
    FormulaDefinition definition;
    bool operator==(const Formula&) const = default;
  };
  struct Enrichment {
    Indirect<EnrichmentConfig> config;
    friend bool operator==(const Enrichment& a, const Enrichment& b) { return a.config == b.config; }
  };
  struct Url {
    UrlOptions options;
    bool operator==(const Url&) const = default;
  };
  struct Email {
    bool operator==(const Email&) const = default;
  };
  struct Phone {
    bool operator==(const Phone&) const = default;
  };
  struct SingleSelect {
    SelectConfig config;
    bool operator==(const SingleSelect&) const = default;
  };
  struct MultiSelect {
    SelectConfig config;
    bool operator==(const MultiSelect&) const = default;
  };

  using Variant = std::variant<Text, Number, Boolean, Date, Json, Formula, Enrichment, Url, Email, Phone, SingleSelect,
                               MultiSelect>;

  FieldType() : v_(Text{}) {}
  template <typename V>
  requires std::is_constructible_v<Variant, V&&> &&(!std::is_same_v<std::remove_cvref_t<V>, FieldType>)FieldType(V&& v)
      : v_(std::forward<V>(v)) {}

  FieldTypeKind kind() const { return static_cast<FieldTypeKind>(v_.index()); }
  const Variant& variant() const { return v_; }
  Variant& variant() { return v_; }
  template <typename V>
  const V* get_if() const {
    return std::get_if<V>(&v_);
  }
  template <typename V>
  V* get_if() {
    return std::get_if<V>(&v_);
  }
  template <typename V>
  bool is() const {
    return std::holds_alternative<V>(v_);
  }

  // Formula and Enrichment.
  bool is_computed() const { return kind() == FieldTypeKind::Formula || kind() == FieldTypeKind::Enrichment; }
  bool is_select() const { return kind() == FieldTypeKind::SingleSelect || kind() == FieldTypeKind::MultiSelect; }
  // The choices of a select type; null for other types.
  const SelectConfig* select_config() const;
  SelectConfig* select_config();

  bool operator==(const FieldType&) const = default;

 private:
  Variant v_;
};

// "Text", "Number", … "MultiSelect": the variant names in declaration order.
std::string_view field_type_kind_name(FieldTypeKind kind);
std::span<const std::string_view> field_type_kind_names();
std::optional<FieldTypeKind> field_type_kind_from_name(std::string_view name);

// Checks the options of a field type: select choices, the date field's time
// zone, the number format's currency and decimals. First fault only.
ModelResult<void> validate_field_type(const FieldType& type);
ModelResult<void> validate_select_choices(std::span<const SelectChoice> choices);
// An absent name passes; a name the time zone database does not know is
// refused as "time zone".
ModelResult<void> validate_time_zone(const std::optional<std::string>& time_zone);

}  // namespace korvell::model
