// Turning a row's inputs into the values of a declared provider request, and
// a provider's answer back into an output record. Pure functions shared by
// every declared connector and the providers' own code.
//
// Wire kinds of a declared field, with what they make of an input value:
//   text      a non-blank string, trimmed
//   integer   a number with an integral value, or a string of a decimal integer
//   number    a finite number, or a string of one
//   bool      a boolean, or "true"/"false" in any case
//   id        an integral number or a non-blank string, as a string
//   list      a comma-separated string or an array of strings, blank pieces dropped
//   fixed     its own text, whatever the input
//   choice    an allowed text exactly; absent, null or blank gives the first
//   flag      its own text when the input reads as true
//   bool_or   a bool, else its default
// Output kinds of a declared result field, with the answer values they accept:
//   text (non-empty string), number, bool, array, id (integral number as
//   text, or non-empty string), any, join (the strings at a pointer in each
//   array element, joined with ", "), bool_text (a boolean as one of two texts).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "connector_kit/provider_catalog.hpp"
#include "model/model_error.hpp"
#include "platform/json/value.hpp"

namespace korvell::connector_kit {

struct WireText {
  bool operator==(const WireText&) const = default;
};
struct WireInteger {
  bool operator==(const WireInteger&) const = default;
};
struct WireNumber {
  bool operator==(const WireNumber&) const = default;
};
struct WireBool {
  bool operator==(const WireBool&) const = default;
};
struct WireId {
  bool operator==(const WireId&) const = default;
};
struct WireList {
  bool operator==(const WireList&) const = default;
};
struct WireFixed {
  std::string text;
  bool operator==(const WireFixed&) const = default;
};
struct WireChoice {
  std::vector<std::string> allowed;
  bool operator==(const WireChoice&) const = default;
};
struct WireFlag {
  std::string text;
  bool operator==(const WireFlag&) const = default;
};
struct WireBoolOr {
  bool fallback = false;
  bool operator==(const WireBoolOr&) const = default;
};
using WireKind = std::variant<WireText, WireInteger, WireNumber, WireBool, WireId, WireList, WireFixed, WireChoice,
                              WireFlag, WireBoolOr>;

struct DeclaredField {
  WireKind kind;
  std::string key;             // the input it reads
  std::string wire_name;       // its name in the request
  std::uint8_t placement = 0;  // where it goes; the connectors' matter
  bool operator==(const DeclaredField&) const = default;
};

struct BoundInput {
  DeclaredField field;
  bool required = false;
  bool operator==(const BoundInput&) const = default;
};

struct OutputText {
  bool operator==(const OutputText&) const = default;
};
struct OutputNumber {
  bool operator==(const OutputNumber&) const = default;
};
struct OutputBool {
  bool operator==(const OutputBool&) const = default;
};
struct OutputArray {
  bool operator==(const OutputArray&) const = default;
};
struct OutputId {
  bool operator==(const OutputId&) const = default;
};
struct OutputAny {
  bool operator==(const OutputAny&) const = default;
};
struct OutputJoin {
  std::string pointer;  // into each element; "" is the element itself
  bool operator==(const OutputJoin&) const = default;
};
struct OutputBoolText {
  std::string when_true;
  std::string when_false;
  bool operator==(const OutputBoolText&) const = default;
};
using OutputKind =
    std::variant<OutputText, OutputNumber, OutputBool, OutputArray, OutputId, OutputAny, OutputJoin, OutputBoolText>;

struct OutputField {
  std::string name;
  OutputKind kind;
  std::vector<std::string> pointers;  // tried in order
  bool operator==(const OutputField&) const = default;
};

struct ResultExtraction {
  std::string name;
  std::optional<std::string> within;  // narrows the answer when it names a value
  std::vector<OutputField> outputs;
  bool operator==(const ResultExtraction&) const = default;
};

struct ExtractionDeclaration {
  std::string provider_id;
  std::vector<ResultExtraction> results;
  std::vector<OutputField> outputs;  // provider-wide
  bool operator==(const ExtractionDeclaration&) const = default;
};

// The declared fields (required when their catalogue input is), then the
// catalogue inputs no field reads as text fields of placement 0, required
// ones first.
std::vector<BoundInput> bind_method_inputs(std::span<const CatalogInput> inputs, std::span<const DeclaredField> fields);
std::optional<platform::json::Value> wire_value_for_kind(const platform::json::Value* value, const WireKind& kind);
// None leaves the field out; a required field or a choice without a value
// fails with invalid "<key>".
model::ModelResult<std::optional<platform::json::Value>> declared_input_wire_value(const DeclaredField& field,
                                                                                   bool required,
                                                                                   const platform::json::Value& inputs);
model::ModelResult<std::string> required_text_field(const platform::json::Value& inputs, std::string_view key);
std::optional<bool> optional_bool_input(const platform::json::Value& inputs, std::string_view key);
std::vector<std::string> required_input_keys(std::span<const CatalogInput> inputs);
// A string as it is; anything else as compact JSON.
std::string json_value_text(const platform::json::Value& value);
std::optional<std::string> trimmed_text_value(const platform::json::Value* value);
std::optional<std::int64_t> integral_number_value(const platform::json::Number& number);
// ASCII letters, digits and "-", ".", "_", "~" kept, every other byte "%XX".
std::string percent_encode_component(std::string_view text);
// An id field's text unencoded (letters, digits, "_", "-" only); any other
// text percent-encoded, "." and ".." refused; invalid "<wire name>".
model::ModelResult<std::string> path_segment_value(const DeclaredField& field, const platform::json::Value& value);
// {"provider": id, "operation": result name, <outputs>...}; invalid
// "integration method" for an unknown result.
model::ModelResult<platform::json::Value> extract_declared_result(const ExtractionDeclaration& declaration,
                                                                  std::string_view result_name,
                                                                  const platform::json::Value& answer);

}  // namespace korvell::connector_kit
