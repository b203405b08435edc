// The reserved members of a result cell object. A result cell is the JSON
// object an enrichment column stores per row:
//   { ...answer members..., "http_status": N,
//     "_korvell_outcome": "<outcome class name>",
//     "_korvell_result": { "outcome": ..., <declared fields> ... },
//     "_korvell_error": { "class": "<error wire word>", "label": ..., "message": ... } }
// "_korvell_display" holds a display text where one was stored.
#pragma once

#include <string_view>

namespace korvell::connector_kit {

inline constexpr std::string_view kDisplayKey = "_korvell_display";
inline constexpr std::string_view kOutcomeKey = "_korvell_outcome";
inline constexpr std::string_view kResultKey = "_korvell_result";
inline constexpr std::string_view kErrorKey = "_korvell_error";
// The member of the error object that holds the class wire word.
inline constexpr std::string_view kErrorClassMember = "class";

}  // namespace korvell::connector_kit
