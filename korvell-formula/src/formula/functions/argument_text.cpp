#include "formula/functions/argument_text.hpp"

#include <cmath>

#include "model/cell_value.hpp"
#include "model/unicode_text.hpp"
#include "platform/unicode/ascii_case.hpp"
#include "platform/unicode/case_mapping.hpp"
#include "platform/unicode/utf8.hpp"

namespace korvell::formula {

std::string_view text_form_view(const FormulaValue& value, std::string& scratch) {
  if (const auto* text = value.if_text()) return *text;
  if (value.is_null()) return {};
  scratch = model::value_to_text(value);
  return scratch;
}

std::string take_text_form(FormulaValue& value) {
  if (value.is_text()) {
    std::string out = std::move(const_cast<std::string&>(value.as_text()));
    value = FormulaValue::null();
    return out;
  }
  return formula_text_form(value);
}

bool is_ascii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

std::string lower_text(std::string_view text) { return model::unicode_lower(text); }

std::string upper_text(std::string_view text) {
  if (!is_ascii(text)) return platform::unicode::to_upper(text);
  return platform::unicode::ascii_upper(text);
}

std::size_t byte_offset_of_char(std::string_view text, std::size_t chars) {
  if (chars == 0) return 0;
  std::size_t seen = 0;
  for (const auto& scalar : platform::unicode::Utf8Scalars(text)) {
    if (seen == chars) return scalar.offset;
    ++seen;
  }
  return text.size();
}

std::optional<std::int64_t> whole_number_in(const FormulaValue& value, std::int64_t low, std::int64_t high) {
  const double* number = value.if_number();
  if (number == nullptr || !std::isfinite(*number) || std::floor(*number) != *number) return std::nullopt;
  if (*number < static_cast<double>(low) || *number > static_cast<double>(high)) return std::nullopt;
  return static_cast<std::int64_t>(*number);
}

std::expected<std::size_t, FormulaEvalError> character_count_argument(std::string_view function,
                                                                      const FormulaValue& value) {
  auto count = whole_number_in(value, 0, 1'000'000);
  if (!count) return std::unexpected(type_mismatch(function, kWholeCharactersExpected, value));
  return static_cast<std::size_t>(*count);
}

}  // namespace korvell::formula
