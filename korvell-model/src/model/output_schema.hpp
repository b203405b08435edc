// Output schemas: the small subset of JSON Schema in which an AI result
// column declares the shape of its answer. Normal form:
//
//   top       {"type":"object", "properties":{...}, "required":[every name],
//              "additionalProperties":false, "description"?}
//   value     leaf   {"type":"string"|"number"|"integer"|"boolean"|"null",
//                     "description"?, "enum"? (string only, 1-50 texts)}
//           | list   {"type":"array", "items":value, "description"?}
//           | object (as top)
//           | optional {"anyOf":[value (not optional, not null), {"type":"null"}], "description"?}
//
// Limits: 8 KiB of compact text, 3 levels below the top, 30 leaf values, 16
// optional values, descriptions of 300 characters, field names of 1-40
// characters from a-z, 0-9 and _ starting with a letter. Every failure is
// InvalidArgument with the argument "schema" (or "answer" for answers).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/model_error.hpp"
#include "platform/json/value.hpp"

namespace korvell::model {

inline constexpr std::size_t kMaxOutputSchemaBytes = 8'192;
inline constexpr std::size_t kMaxOutputSchemaDepth = 3;
inline constexpr std::size_t kMaxOutputSchemaValues = 30;
inline constexpr std::size_t kMaxOutputSchemaOptionals = 16;
inline constexpr std::size_t kMaxOutputDescriptionChars = 300;
inline constexpr std::size_t kMaxOutputEnumChoices = 50;
inline constexpr std::size_t kMaxOutputFieldNameChars = 40;

enum class SchemaType : std::uint8_t { String, Number, Integer, Boolean, Object, Array, Null };

// "string", "number", ... as written in schemas.
std::string_view schema_type_name(SchemaType type);
std::optional<SchemaType> schema_type_from_name(std::string_view name);
// How answer messages name a type: "text", "a number", "a whole number", ...
std::string_view schema_type_answer_word(SchemaType type);

struct OutputField {
  std::string name;
  bool required = true;  // false: wrapped as an optional value
  SchemaType kind = SchemaType::String;
  bool operator==(const OutputField&) const = default;
};

// A normalized copy of the schema; the argument is not changed.
ModelResult<platform::json::Value> validate_output_schema(const platform::json::Value& schema);

// Tests an answer against a schema node; callers pass the whole schema, the
// whole answer and the empty path.
ModelResult<void> validate_output_answer(const platform::json::Value& schema, const platform::json::Value& answer,
                                         std::string_view path = {});

// The normalized schema built from a simple field list.
ModelResult<platform::json::Value> validate_output_schema_fields(const std::vector<OutputField>& fields);

// The field list of a schema's "properties"; none as soon as a name is not a
// property or has no recognised type.
std::optional<std::vector<OutputField>> output_fields_of_schema(const platform::json::Object& properties,
                                                                const std::vector<std::string>& names);
// The (name, type) pairs of the names that resolve; the others are left out.
std::vector<std::pair<std::string, SchemaType>> output_field_kinds(const platform::json::Object* properties,
                                                                   const std::vector<std::string>& names);

}  // namespace korvell::model
