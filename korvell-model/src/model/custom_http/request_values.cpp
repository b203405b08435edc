#include "model/custom_http/request_values.hpp"

#include "model/unicode_text.hpp"
#include "platform/json/read.hpp"

namespace korvell::model {

namespace json = platform::json;

std::string encode_path_segment(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                            c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xf]);
    }
  }
  return out;
}

std::optional<json::Value> cell_value_to_request_json(const std::optional<CellValue>& value) {
  if (!value) return std::nullopt;
  switch (value->kind()) {
    case CellKind::Null:
      return std::nullopt;
    case CellKind::Text:
      if (trim_unicode(value->as_text()).empty()) return std::nullopt;
      return json::Value(value->as_text());
    case CellKind::Number: {
      auto number = json::Number::from_double(value->as_number());
      if (!number) return std::nullopt;
      return json::Value(std::move(*number));
    }
    case CellKind::Boolean:
      return json::Value(value->as_boolean());
    case CellKind::Date:
      return json::Value(value->as_date());
    case CellKind::Json: {
      auto parsed = json::parse(value->as_json());
      if (!parsed) return std::nullopt;
      return std::move(*parsed);
    }
  }
  return std::nullopt;
}

}  // namespace korvell::model
