// The provider catalogue as table storage reads it: method records looked up
// by (provider id, method id). The three built-in table methods of the
// provider "korvell" are always listed; the connector layer registers the
// declared providers' methods at start-up with `register_catalog_methods`.
//
// Built-in table methods:
//   send_row   "Send row to table"   result label "Rows sent: {/sent}"
//   send_list  "Send list to table"  result label "Rows sent: {/sent}"
//   find_rows  "Find rows in table"  result label "Found {/count}"
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/value.hpp"

namespace korvell::storage {

inline constexpr std::string_view kTableMethodProviderId = "korvell";
inline constexpr std::string_view kSendRowMethodId = "send_row";
inline constexpr std::string_view kSendListMethodId = "send_list";
inline constexpr std::string_view kFindRowsMethodId = "find_rows";

struct CatalogMethod {
  std::string provider_id;
  std::string method_id;
  std::string label;
  std::string result_label;               // "{/pointer}" placeholders read the answer
  std::vector<std::string> output_paths;  // JSON pointers such as "/" and "/json"
  std::vector<std::string> required_inputs;
  std::vector<std::string> optional_inputs;
  std::vector<std::vector<std::string>> required_any_of;
};

struct MethodInputSignature {
  std::vector<std::string> required;
  std::vector<std::string> optional;
  std::vector<std::vector<std::string>> required_any_of;
};

// Adds (or replaces, by pair) methods of declared providers. Thread-safe.
void register_catalog_methods(std::vector<CatalogMethod> methods);

std::optional<CatalogMethod> find_catalog_method(std::string_view provider_id, std::string_view method_id);
bool catalog_method_listed(std::string_view provider_id, std::string_view method_id);
std::optional<MethodInputSignature> method_input_signature(std::string_view provider_id, std::string_view method_id);
bool is_table_method(std::string_view provider_id, std::string_view method_id);

// The outcome and result value that a table method's answer stands for:
// find_rows "found"/"not_found" with the count; the send methods "created",
// "updated" or "already_exists" (nothing changed) with the number sent. Other
// methods' answers are "unknown" with no result.
struct MethodAnswerClass {
  std::string outcome;
  platform::json::Value result;
};
MethodAnswerClass classify_method_answer(const CatalogMethod& method, int http_status,
                                         const platform::json::Value& answer);
// An object answer gains "_korvell_outcome" and "_korvell_result"; any other
// answer is returned unchanged.
platform::json::Value attach_result_markers(platform::json::Value answer, const MethodAnswerClass& classified);

}  // namespace korvell::storage
