#include "formula/value.hpp"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "formula/char_class.hpp"
#include "formula/function_api.hpp"
#include "model/unicode_text.hpp"
#include "platform/json/read.hpp"

namespace korvell::formula {
namespace {

void append_debug_text(std::string& out, std::string_view text) {
  out += '"';
  const DecodedText decoded = decode_utf8(text);
  for (std::size_t i = 0; i < decoded.chars.size(); ++i) {
    const char32_t c = decoded.chars[i];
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
      case 0:
        out += "\\0";
        break;
      default: {
        const std::string literal = char_debug(c);
        // char_debug quotes and escapes for a char literal; a lone apostrophe
        // needs no escape inside a string.
        if (c == '\'') {
          out += '\'';
        } else {
          out.append(literal, 1, literal.size() - 2);
        }
      }
    }
  }
  out += '"';
}

// A JSON object whose only member "skipped" holds a skip reason.
bool is_skip_marker_object(const platform::json::Object& object) {
  if (object.size() != 1) return false;
  const auto& [name, value] = object.members().front();
  return name == "skipped" && value.is_string() && is_skip_reason(value.as_string());
}

}  // namespace

bool is_skip_reason(std::string_view reason) {
  return reason == "cap_reached" || reason == "condition_false" || reason == "missing_input";
}

std::string number_debug(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char buf[64];
  const double magnitude = std::fabs(value);
  if (magnitude != 0.0 && (magnitude >= 1e16 || magnitude < 1e-4)) {
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string text(buf, end);
    // 1.5e-05 -> 1.5e-5, 1e+16 -> 1e16
    const auto e = text.find('e');
    std::string mantissa = text.substr(0, e);
    std::string exponent = text.substr(e + 1);
    bool negative = false;
    if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) {
      negative = exponent[0] == '-';
      exponent.erase(0, 1);
    }
    while (exponent.size() > 1 && exponent[0] == '0') exponent.erase(0, 1);
    return mantissa + "e" + (negative ? "-" : "") + exponent;
  }
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  std::string text(buf, end);
  if (text.find('.') == std::string::npos) text += ".0";
  return text;
}

std::string value_debug(const FormulaValue& value) {
  std::string out;
  switch (value.kind()) {
    case model::CellKind::Null:
      return "Null";
    case model::CellKind::Text:
      out = "Text(";
      append_debug_text(out, value.as_text());
      break;
    case model::CellKind::Json:
      out = "Json(";
      append_debug_text(out, value.as_json());
      break;
    case model::CellKind::Number:
      return "Number(" + number_debug(value.as_number()) + ")";
    case model::CellKind::Boolean:
      return value.as_boolean() ? "Boolean(true)" : "Boolean(false)";
    case model::CellKind::Date:
      return fmt::format("Date({})", value.as_date());
  }
  out += ')';
  return out;
}

bool is_enrichment_error_cell(const FormulaValue& value) {
  const std::string* text = value.if_json();
  if (text == nullptr) return false;
  if (text->find("korvell_error") == std::string::npos && text->find("\"skipped\"") == std::string::npos) {
    return false;
  }
  auto parsed = platform::json::parse(*text);
  if (!parsed || !parsed->is_object()) return false;
  const auto& object = parsed->as_object();
  return object.contains("_korvell_error") || is_skip_marker_object(object);
}

bool is_formula_blank(const FormulaValue& value) {
  switch (value.kind()) {
    case model::CellKind::Null:
      return true;
    case model::CellKind::Text:
      return model::trim_unicode(value.as_text()).empty();
    case model::CellKind::Json: {
      const std::string& text = value.as_json();
      auto parsed = platform::json::parse(text);
      if (!parsed) return false;
      if (parsed->is_null()) return true;
      if (const auto* array = parsed->if_array()) return array->empty();
      if (const auto* object = parsed->if_object()) {
        if (object->empty()) return true;
        return text.find("\"skipped\"") != std::string::npos && is_skip_marker_object(*object);
      }
      return false;
    }
    default:
      return false;
  }
}

std::string formula_text_form(const FormulaValue& value) {
  if (value.is_null()) return {};
  if (const auto* text = value.if_text()) return *text;
  return model::value_to_text(value);
}

}  // namespace korvell::formula
