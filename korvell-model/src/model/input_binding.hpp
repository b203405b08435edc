// Where an enrichment input, or a parameter of a custom HTTP request, takes
// its value from in a row: a field, a member inside a JSON cell, a constant,
// or (inputs only) a text template that mixes fixed text with field values.
//
// Template grammar: a placeholder is "{", any characters but "{" and "}",
// then "}". There is no escape; every "{" opens a placeholder and a "}" that
// closes none is literal text. The trimmed content is a field reference
// ("company", "person/emails/0", "website!" for a required one).
//
// All operations are pure.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "model/cell_value.hpp"
#include "model/model_error.hpp"
#include "platform/json/value.hpp"

namespace korvell::model {

inline constexpr std::size_t kMaxTemplateBytes = 16'384;
inline constexpr std::size_t kMaxConstantTextBytes = 16'384;

struct InputBinding {
  struct Field {
    std::string field_id;
    bool operator==(const Field&) const = default;
  };
  struct JsonPath {
    std::string field_id;
    std::string json_path;  // a JSON pointer into the field's JSON cell
    bool operator==(const JsonPath&) const = default;
  };
  struct Value {
    platform::json::Value value;  // numbers keep their literal text
    bool operator==(const Value&) const = default;
  };
  struct Template {
    std::string template_text;
    bool operator==(const Template&) const = default;
  };
  using Variant = std::variant<Field, JsonPath, Value, Template>;

  Variant kind;
  bool operator==(const InputBinding&) const = default;
};

// An input map: input name to binding, ordered by name bytes.
using InputMap = std::map<std::string, InputBinding>;

struct BindingSource {
  struct Column {
    std::string field_id;
    bool operator==(const Column&) const = default;
  };
  struct Json {
    std::string field_id;
    std::string json_path;
    bool operator==(const Json&) const = default;
  };
  struct Literal {
    platform::json::Value value;
    bool operator==(const Literal&) const = default;
  };
  using Variant = std::variant<Column, Json, Literal>;

  Variant kind;
  bool operator==(const BindingSource&) const = default;
};

// The field a request binding reads; none for a literal.
inline const std::string* source_field_id(const BindingSource& source) {
  if (const auto* column = std::get_if<BindingSource::Column>(&source.kind)) return &column->field_id;
  if (const auto* json = std::get_if<BindingSource::Json>(&source.kind)) return &json->field_id;
  return nullptr;
}

// The cells of one row by field id (exact bytes).
using RowCells = std::map<std::string, CellValue, std::less<>>;

struct TemplatePlaceholder {
  std::size_t start = 0;  // offset of the "{"
  std::size_t end = 0;    // offset just past the "}"
  std::string text;       // the trimmed reference text
  bool operator==(const TemplatePlaceholder&) const = default;
};

struct TemplateReference {
  std::string text;  // without a trailing "!"; a pointer stays in it
  std::size_t start = 0;
  std::size_t end = 0;
  bool required = false;
  bool operator==(const TemplateReference&) const = default;
};

// InvalidValue("enrichment input template") for an unclosed or empty placeholder.
ModelResult<std::vector<TemplatePlaceholder>> parse_input_template(std::string_view text);
// Empty when the template does not parse.
std::vector<TemplateReference> template_field_references(std::string_view text);

// The fields the binding reads, in order, repeats kept.
std::vector<std::string> binding_field_ids(const InputBinding& binding);

ModelResult<void> validate_input_binding(const InputBinding& binding,
                                         const std::set<std::string, std::less<>>& table_field_ids);

// No value when the row has nothing usable for the binding.
std::optional<CellValue> resolve_input_binding(const InputBinding& binding, const RowCells& row);
std::optional<CellValue> resolve_json_path_binding(std::string_view field_id, std::string_view json_pointer,
                                                   const RowCells& row);

}  // namespace korvell::model
