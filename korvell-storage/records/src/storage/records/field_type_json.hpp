// The stored JSON form of a field's type (FieldType) and of the records inside
// it, as kept in the field row's type column, in sync operations, kit
// definitions, snapshots and the index specifications of match keys:
//
//   "Text" | "Boolean" | "Json" | "Email" | "Phone"
//   "Number" | {"Number": NumberFormat}        the bare name when every option is at its default
//   "Date"   | {"Date": DateOptions}           likewise
//   "Url"    | {"Url": UrlOptions}             likewise
//   {"Formula": FormulaDefinition}
//   {"Enrichment": <enrichment configuration form>}
//   {"SingleSelect": {"choices": [SelectChoice...]}}, and MultiSelect alike
//
//   NumberFormat       abbreviate, currency, currency_after, decimals, negative_parens,
//                      no_negatives, percent, percent_whole, separators, thousands
//   DateOptions        clock_24h, format, include_time, time_zone
//   UrlOptions         add_scheme, domain_only, linkedin_canonical, strip_query,
//                      strip_scheme, strip_trailing_slash, strip_www
//   SelectChoice       {"color": "<colour>", "id": "...", "name": "..."}
//   FormulaDefinition  {"expression": "...", "language_version": 1,
//                       "referenced_field_ids": [...], "result_type": "...", "format": FormulaFormat}
//   FormulaFormat      {"number": NumberFormat} | {"date": DateOptions}, written in full
//
// The option records are written with only their non-default members, in the
// order listed (URL options: only those that are true); the formula definition
// always with its first three members, then result_type and format when
// present. Written compact. Readers take members in any order, the positional
// (array) form of the records, {"Email": null} for unit variants and
// {"iso": null} for names; unknown members are refused except in a formula
// definition, where they are skipped. In a document held whole before it is
// read (ReadContext source Document: sync payloads) a unit variant or a name
// written as a one-member object also takes {} as its value.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "model/field_type.hpp"
#include "model/formula_definition.hpp"
#include "platform/json/typed_reader.hpp"
#include "platform/json/value.hpp"

namespace korvell::storage::json_forms {

// The expectation named when a value is neither a type name nor a one-member object.
inline constexpr std::string_view kFieldTypeExpectation = "a field type name or a single-key field type object";

std::expected<std::string, platform::json::Error> serialize_field_type(const model::FieldType& type);
std::expected<platform::json::Value, platform::json::Error> field_type_to_value(const model::FieldType& type);

// A whole text: one value, then only white space.
std::expected<model::FieldType, platform::json::Error> deserialize_field_type(std::string_view text);
// A field type nested in another document.
std::expected<model::FieldType, platform::json::Error> field_type_from_value(
    const platform::json::Value& value, const platform::json::ReadContext& context = {});

// A field row's stored type. A type text that is exactly "\"Formula\"" takes
// its definition from the row's formula column; a row without one gets an
// empty expression with the defaults.
std::expected<model::FieldType, platform::json::Error> field_type_from_stored_row(
    std::string_view type_text, std::optional<std::string_view> formula_text);

// The whole string form of a field type: "Number", "Date" and "Url" with
// default options and the five unit types; the four types that need a
// payload are refused as a unit variant where a newtype variant belongs.
std::expected<model::FieldType, platform::json::Error> field_type_from_name(std::string_view name);

// "blue" … "gray"; any other name is an unknown variant.
std::expected<model::ChoiceColor, platform::json::Error> choice_color_from_name(std::string_view name);

// The formula definition read on its own (the formula column of a field row).
std::expected<model::FormulaDefinition, platform::json::Error> formula_definition_from_json(std::string_view text);
std::expected<model::FormulaDefinition, platform::json::Error> formula_definition_from_value(
    const platform::json::Value& value, const platform::json::ReadContext& context = {});
std::string formula_definition_to_json(const model::FormulaDefinition& definition);
platform::json::Value formula_definition_to_value(const model::FormulaDefinition& definition);

std::expected<model::NumberFormat, platform::json::Error> number_format_from_value(
    const platform::json::Value& value, const platform::json::ReadContext& context = {});
std::expected<model::DateOptions, platform::json::Error> date_options_from_value(
    const platform::json::Value& value, const platform::json::ReadContext& context = {});
// Only the non-default members; {} when all are at their defaults.
platform::json::Value number_format_to_value(const model::NumberFormat& format);
platform::json::Value date_options_to_value(const model::DateOptions& options);
// "comma_period", "period_comma", "space_comma" (also the regional number format).
platform::json::Value number_separators_to_value(model::NumberSeparators separators);

}  // namespace korvell::storage::json_forms
