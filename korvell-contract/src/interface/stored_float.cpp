#include <cmath>

#include "interface/write_result.hpp"

namespace korvell::contract {

namespace json = platform::json;

json::Value stored_float(double value) {
  std::optional<json::Number> number = json::Number::from_double(value);
  if (!number) return json::Value(nullptr);
  const std::string& text = number->text();
  if (text.find_first_of(".eE") == std::string::npos) {
    return json::Value(json::Number::from_text(text + ".0"));
  }
  return json::Value(std::move(*number));
}

}  // namespace korvell::contract
