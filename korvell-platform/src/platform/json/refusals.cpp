#include "platform/json/refusals.hpp"

#include <fmt/format.h>

namespace korvell::platform::json {

namespace {

std::string unknown_name(std::string_view what, std::string_view name, std::span<const std::string_view> accepted,
                         std::string_view none) {
  if (accepted.empty()) return fmt::format("unknown {} `{}`, there are no {}", what, name, none);
  return fmt::format("unknown {} `{}`, expected {}", what, name, expected_names(accepted));
}

}  // namespace

std::string expected_names(std::span<const std::string_view> names) {
  if (names.size() == 1) return fmt::format("`{}`", names[0]);
  if (names.size() == 2) return fmt::format("`{}` or `{}`", names[0], names[1]);
  std::string out = "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ", ";
    out += fmt::format("`{}`", names[i]);
  }
  return out;
}

Error missing_field(std::string_view name, Position at) { return {fmt::format("missing field `{}`", name), at}; }

Error duplicate_field(std::string_view name, Position at) { return {fmt::format("duplicate field `{}`", name), at}; }

Error unknown_field(std::string_view name, std::span<const std::string_view> accepted, Position at) {
  return {unknown_name("field", name, accepted, "fields"), at};
}

Error unknown_variant(std::string_view name, std::span<const std::string_view> accepted, Position at) {
  return {unknown_name("variant", name, accepted, "variants"), at};
}

Error invalid_type(std::string_view unexpected, std::string_view expected, Position at) {
  return {fmt::format("invalid type: {}, expected {}", unexpected, expected), at};
}

Error invalid_value(std::string_view unexpected, std::string_view expected, Position at) {
  return {fmt::format("invalid value: {}, expected {}", unexpected, expected), at};
}

Error invalid_length(std::size_t length, std::string_view expected, Position at) {
  return {fmt::format("invalid length {}, expected {}", length, expected), at};
}

Error untagged_mismatch(std::string_view name, Position at) {
  return {fmt::format("data did not match any variant of untagged enum {}", name), at};
}

Error invalid_number(Position at) { return {"invalid number", at}; }

std::optional<std::string> refused_field_name(std::string_view message) {
  for (std::string_view lead : {"missing field `", "duplicate field `", "unknown field `"}) {
    if (!message.starts_with(lead)) continue;
    const std::string_view rest = message.substr(lead.size());
    const auto close = rest.find('`');
    if (close == std::string_view::npos) return std::nullopt;
    return std::string(rest.substr(0, close));
  }
  return std::nullopt;
}

std::string describe_integer(std::string_view digits) { return fmt::format("integer `{}`", digits); }

std::string describe_float(double value) {
  auto text = Number::from_double(value);
  if (!text)
    return value != value ? "floating point `NaN`" : value > 0 ? "floating point `inf`" : "floating point `-inf`";
  return fmt::format("floating point `{}`", text->text());
}

std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (c < 0x20 || c == 0x7f)
          out += fmt::format("\\u{{{:x}}}", c);
        else
          out += ch;
    }
  }
  out += '"';
  return out;
}

std::string describe_string(std::string_view text) { return "string " + debug_quoted(text); }

std::string describe_unexpected(const Value& value) {
  switch (value.kind()) {
    case Kind::Null:
      return "null";
    case Kind::Boolean:
      return value.as_bool() ? "boolean `true`" : "boolean `false`";
    // Numbers keep their text, and serde_json names such numbers this way.
    case Kind::Number:
      return "number";
    case Kind::String:
      return describe_string(value.as_string());
    case Kind::Array:
      return "sequence";
    case Kind::Object:
      return "map";
  }
  return "value";
}

}  // namespace korvell::platform::json
