// What a provider's answer means for a row: its outcome class (by the
// method's declared rules, or built-in rules for methods that declare none),
// whether the call is billable, and the display object stored under
// "_korvell_result", whose label may be rendered from the method's success
// text. Also the base object of every result cell.
//
// Success text template: "{class}" is the class name; "{input/...}" a row
// input named by the pointer after "input" (a text of 1 to 40 ASCII letters,
// digits or "_", else "record"); any other "{pointer}" a value of the answer
// (a text of 1 to 64 bytes, or a number, digits grouped by thousands when it
// is a plain unsigned integer). Anything else fails the whole rendering.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "connector_kit/declared_connector.hpp"
#include "connector_kit/outcome_class.hpp"
#include "connector_kit/provider_catalog.hpp"
#include "platform/json/value.hpp"

namespace korvell::connector_kit {

struct ClassifiedAnswer {
  bool billable = false;
  OutcomeClass outcome = OutcomeClass::Unknown;
  platform::json::Value display;
};

std::pair<OutcomeClass, bool> classify_answer_by_rules(std::span<const ResultRule> rules,
                                                       const platform::json::Value& answer);
ClassifiedAnswer classify_method_answer(const CatalogMethod& method, std::uint16_t status,
                                        const platform::json::Value& answer, const platform::json::Value& inputs);
platform::json::Value result_display(const DeclaredResult& result, const platform::json::Value& answer,
                                     OutcomeClass outcome);
// The answer object (or {"response": answer}) without the reserved members
// (each removed by moving the last member into its place) and with
// "http_status" set.
platform::json::Value answer_cell_object(const platform::json::Value& answer, std::uint16_t status);
// Sets "_korvell_outcome" and then "_korvell_result" on an object cell.
void attach_result_markers(platform::json::Value& cell, OutcomeClass outcome, platform::json::Value display);
std::optional<std::string> render_success_text(std::string_view text, OutcomeClass outcome,
                                               const platform::json::Value& answer,
                                               const platform::json::Value& inputs);

// 1234567 -> "1,234,567".
std::string group_thousands(std::uint64_t count);
// "No results", "1 row", "1,000 rows".
std::string row_count_text(std::uint64_t count);

}  // namespace korvell::connector_kit
