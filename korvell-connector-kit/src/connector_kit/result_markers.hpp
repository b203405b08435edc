// The reserved members of a result cell: the JSON object an enrichment
// column stores per row. All other members are the provider's answer.
//
//   { ...answer members..., "http_status": N,
//     "_korvell_outcome": "<outcome class name>",
//     "_korvell_result": {"outcome": ..., "value"/"label"/declared fields ...},
//     "_korvell_display": {"label": "...", "tone": "success"|"warning"|"error"},
//     "_korvell_error": {"type": "<problem page>", "class": "<error class>", "label": "...", "message": "..."},
//     "_korvell_trimmed": {"bytes": N, "dropped": {"<member>": <size>, ...}} }
//
// A provider cannot set the markers itself: they are removed from an answer
// before it is stored.
#pragma once

#include <string_view>

namespace korvell::connector_kit {

inline constexpr std::string_view kDisplayKey = "_korvell_display";
inline constexpr std::string_view kOutcomeKey = "_korvell_outcome";
inline constexpr std::string_view kResultKey = "_korvell_result";
inline constexpr std::string_view kErrorKey = "_korvell_error";
inline constexpr std::string_view kTrimmedKey = "_korvell_trimmed";
inline constexpr std::string_view kReservedPrefix = "_korvell";
// The member of the error object that holds the class wire word.
inline constexpr std::string_view kErrorClassMember = "class";
inline constexpr std::string_view kHttpStatusKey = "http_status";
inline constexpr std::string_view kResponseKey = "response";

}  // namespace korvell::connector_kit
