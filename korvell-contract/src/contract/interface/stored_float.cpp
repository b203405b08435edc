#include "contract/interface/write_result.hpp"

namespace korvell::contract {

namespace json = platform::json;

json::Value stored_float(double value) {
  // The platform writes doubles in their shortest form with whole values as
  // "5.0"; only the non-finite ones need a stand-in.
  std::optional<json::Number> number = json::Number::from_double(value);
  return number ? json::Value(std::move(*number)) : json::Value(nullptr);
}

}  // namespace korvell::contract
