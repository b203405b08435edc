// What a finished provider call stores: an answer kept within 65,536 bytes of
// compact JSON (declared paths removed first, then the largest members
// dropped, recorded under "_korvell_trimmed"), the cell of a failed call, and
// the forms under which a secret could appear in an answer.
//
// Trim marker: "_korvell_trimmed": {"bytes": <size as received>,
//                                   "dropped": {"<member>": <size of its value>, ...}}
// in drop order. Sizes are byte lengths of compact JSON text.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "connector_kit/provider_error_class.hpp"
#include "platform/json/value.hpp"

namespace korvell::connector_kit {

inline constexpr std::size_t kAnswerCellLimitBytes = 65536;

// The answer as stored, or none when it cannot be made to fit. `kept` holds
// members the stored answer must carry and that are never dropped;
// `removable` the provider's JSON pointers that may go first.
std::optional<platform::json::Value> fit_answer_to_cell(platform::json::Value answer, const platform::json::Value& kept,
                                                        std::span<const std::string> removable);

// Removal in place; "*" stands for every member or element, "~1" for "/" and
// "~0" for "~". Removing a member moves the object's last member into its place.
void remove_json_pointers(platform::json::Value& value, std::span<const std::string> pointers);
void remove_json_path(platform::json::Value& value, std::span<const std::string> segments);

// {"error": "<class>"} with a copy of the answer's "_korvell_error"; for
// invalid input the copy's message is the class sentence without a name.
platform::json::Value error_result_cell(const platform::json::Value& answer, ProviderErrorClass error_class);

// Per secret: itself, its JSON-escaped form, that form with "\/", and its
// percent-encoding with upper- and lower-case digits.
std::vector<std::string> secret_text_forms(std::span<const std::string> secrets);
std::string percent_encode(std::string_view text, bool upper_case);
// Without the '"' characters at its start and end.
std::string strip_double_quotes(std::string_view text);

}  // namespace korvell::connector_kit
