// Blitz's two searches take nested filter objects. One filter tree per search
// describes them; the published input schema is generated from it and a
// search's inputs must fit it exactly before any request is built.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/model_error.hpp"
#include "platform/json/value.hpp"

namespace korvell::connectors::blitz {

namespace json = platform::json;

struct SearchFilterNode {
  enum class Kind { Object, TextList, IntegerRange, Boolean, Cursor };
  Kind kind = Kind::Boolean;
  std::vector<std::pair<std::string, SearchFilterNode>> fields;  // object
  std::size_t max_items = 0;                                     // text list
  std::vector<std::string> allowed;                              // text list; empty: any text
  std::uint64_t lowest = 0;                                      // integer range
  std::uint64_t highest = 0;
};

const SearchFilterNode& people_search_filters();
const SearchFilterNode& company_search_filters();

json::Value search_input_schema(const SearchFilterNode& node);
// The schema with its required keys and instruction text for "find_people"
// and "company_search"; none for any other method.
std::optional<json::Value> blitz_input_schema(std::string_view method_id);
bool input_fits_filter_tree(const SearchFilterNode& node, const json::Value& value);
json::Value blitz_search_body(const json::Value& inputs);
// The checked body of a search; none for a method that is not a search.
std::optional<model::ModelResult<json::Value>> blitz_search_request_body(std::string_view method_id,
                                                                         const json::Value& inputs);

}  // namespace korvell::connectors::blitz
