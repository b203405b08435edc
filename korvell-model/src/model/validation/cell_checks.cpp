#include "model/validation/cell_checks.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "model/cell_override.hpp"
#include "model/date_time.hpp"
#include "model/identifier.hpp"
#include "model/number_text.hpp"
#include "model/select_choices.hpp"
#include "model/unicode_text.hpp"
#include "model/validation/email_address.hpp"
#include "model/validation/phone_text.hpp"
#include "model/validation/url_normalization.hpp"
#include "platform/json/read.hpp"
#include "platform/unicode/ascii_case.hpp"
#include "platform/unicode/utf8.hpp"

namespace korvell::model {

namespace json = platform::json;

namespace {

ModelError invalid(std::string_view subject) { return ModelError::invalid_value(std::string(subject)); }

bool is_removed_mark(char32_t c) {
  return c == 0x200B || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) ||
         c == 0xFEFF || c == 0x061C;
}

using platform::unicode::ascii_iequal;

bool json_parses(const std::string& text) { return json::parse(text).has_value(); }

std::optional<std::int64_t> date_for_field(std::string_view text, const DateOptions& options) {
  auto ms = parse_date_cell_text(text, options);
  if (!ms) return std::nullopt;
  return options.include_time ? *ms : floor_to_utc_day(*ms);
}

std::string_view strip_leading_white(std::string_view s) { return platform::unicode::trim_start(s); }

std::string_view strip_trailing_white(std::string_view s) { return trim_unicode_end(s); }

ModelResult<CellValue> multi_select_value(std::string_view text, const SelectConfig& config) {
  std::vector<std::string> ids;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    auto comma = text.find(',', pos);
    std::string_view part =
        trim_unicode(text.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos));
    if (!part.empty()) {
      auto id = find_choice_by_name(config.choices, part);
      if (!id) return std::unexpected(ModelError(std::move(id.error())));
      if (std::find(ids.begin(), ids.end(), *id) == ids.end()) ids.push_back(std::move(*id));
    }
    if (comma == std::string_view::npos) break;
    pos = comma + 1;
  }
  return choice_ids_to_json(ids);
}

// The value of one cell as text for a change of type; none means Empty.
std::optional<std::string> value_as_conversion_text(const CellValue& value) {
  switch (value.kind()) {
    case CellKind::Null:
      return std::nullopt;
    case CellKind::Text:
      return value.as_text();
    case CellKind::Number:
      return number_to_shortest_text(value.as_number());
    case CellKind::Boolean:
      return std::string(value.as_boolean() ? "true" : "false");
    case CellKind::Date:
      return format_utc_ms_iso8601(value.as_date());
    case CellKind::Json: {
      auto parsed = json::parse(value.as_json());
      if (parsed && parsed->is_null()) return std::nullopt;
      if (parsed && parsed->is_string()) return parsed->as_string();
      return value.as_json();
    }
  }
  return std::nullopt;
}

ModelResult<void> check_multi_select_json(const std::string& text) {
  auto parsed = json::parse(text);
  if (!parsed) return std::unexpected(invalid("json cell"));
  const json::Array* array = parsed->if_array();
  if (array == nullptr || array->empty()) return std::unexpected(invalid("cell type"));
  std::set<std::string_view> ids;
  for (const auto& element : *array) {
    const std::string* id = element.if_string();
    if (id == nullptr || !is_valid_identifier(*id)) return std::unexpected(invalid("cell type"));
    ids.insert(*id);
  }
  if (ids.size() < array->size()) return std::unexpected(invalid("cell type"));
  return {};
}

}  // namespace

std::string sanitize_cell_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {  // ASCII needs no decoding
      bool keep = byte >= 0x20 ? byte != 0x7F : (byte == '\t' || byte == '\n' || byte == '\r');
      out.push_back(keep ? static_cast<char>(byte) : ' ');
      ++i;
      continue;
    }
    platform::unicode::Scalar scalar = platform::unicode::decode_at(text, i);
    char32_t c = scalar.value;
    if (!scalar.valid) {
      platform::unicode::append_utf8(out, platform::unicode::kReplacementCharacter);
    } else if (is_removed_mark(c)) {
      // dropped
    } else if (c <= 0x9F) {
      out.push_back(' ');  // C1 controls
    } else {
      out.append(text.substr(scalar.offset, scalar.length));
    }
    i += scalar.length;
  }
  return out;
}

std::optional<bool> parse_boolean_text(std::string_view text) {
  if (ascii_iequal(text, "true") || ascii_iequal(text, "yes") || text == "1") return true;
  if (ascii_iequal(text, "false") || ascii_iequal(text, "no") || text == "0") return false;
  return std::nullopt;
}

bool is_plain_number_text(std::string_view text) {
  for (char c : text) {
    bool allowed = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'E' || c == 'e';
    if (!allowed) return false;
  }
  std::string_view rest = text;
  while (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) rest.remove_prefix(1);
  if (std::none_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  bool all_digits = std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (all_digits && rest.size() > 15) return false;
  auto value = parse_decimal_f64(text);
  return value && std::isfinite(*value);
}

std::optional<double> parse_formatted_number(std::string_view text, const NumberFormat& format) {
  std::string_view s = trim_unicode(text);
  bool negative = false;
  if (s.size() >= 2 && s.front() == '(' && s.back() == ')') {
    negative = true;
    s = trim_unicode(s.substr(1, s.size() - 2));
    if (s.empty()) return std::nullopt;
    if (s.front() == '-') {
      s.remove_prefix(1);
      negative = false;
    }
  } else if (!s.empty() && s.front() == '-') {
    negative = true;
    s = strip_leading_white(s.substr(1));
  }

  if (format.currency) {
    std::string_view currency = *format.currency;
    std::string_view trimmed_currency = trim_unicode(currency);
    if (!currency.empty() && s.starts_with(currency)) {
      s = strip_leading_white(s.substr(currency.size()));
    } else if (!trimmed_currency.empty() && s.ends_with(trimmed_currency)) {
      s = strip_trailing_white(s.substr(0, s.size() - trimmed_currency.size()));
    }
  }

  if (s == "-") return std::nullopt;
  if (!s.empty() && s.front() == '-') {
    negative = !negative;
    s.remove_prefix(1);
  }

  double multiplier = 1;
  if (!s.empty() && s.back() == '%') {
    s = strip_trailing_white(s.substr(0, s.size() - 1));
    multiplier = format.percent_whole ? 1 : 0.01;
    if (s.empty()) return std::nullopt;
  }
  if (!s.empty()) {
    switch (s.back()) {
      case 'K':
      case 'k':
        multiplier *= 1e3;
        s.remove_suffix(1);
        break;
      case 'M':
      case 'm':
        multiplier *= 1e6;
        s.remove_suffix(1);
        break;
      case 'B':
      case 'b':
        multiplier *= 1e9;
        s.remove_suffix(1);
        break;
      default:
        break;
    }
  }

  char grouping = ',';
  char mark = '.';
  if (format.separators == NumberSeparators::PeriodComma) {
    grouping = '.';
    mark = ',';
  } else if (format.separators == NumberSeparators::SpaceComma) {
    grouping = ' ';
    mark = ',';
  }
  constexpr std::string_view kNoBreakSpace = "\xC2\xA0";
  std::string cleaned;
  cleaned.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s.substr(i).starts_with(kNoBreakSpace)) {
      ++i;
      continue;
    }
    char c = s[i];
    if (c == grouping) continue;
    cleaned.push_back(c == mark ? '.' : c);
  }
  auto value = parse_decimal_f64(cleaned);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  double result = *value * multiplier;
  return negative ? -result : result;
}

ModelResult<double> parse_number_text(std::string_view text, const NumberFormat& format) {
  std::string_view trimmed = trim_unicode(text);
  std::optional<double> value;
  bool comma_decimal =
      format.separators == NumberSeparators::PeriodComma || format.separators == NumberSeparators::SpaceComma;
  if (comma_decimal && text.find(',') != std::string_view::npos) {
    value = parse_formatted_number(text, format);
    if (!value) value = parse_decimal_f64(trimmed);
  } else {
    value = parse_decimal_f64(trimmed);
    if (!value) value = parse_formatted_number(text, format);
  }
  if (!value) return std::unexpected(invalid("number"));
  if (format.no_negatives && *value < 0) return std::unexpected(invalid("negative number"));
  return *value;
}

ModelResult<CellValue> check_cell_value(std::string_view input, const FieldType& type,
                                        std::optional<std::string_view> hint) {
  const std::string sanitized = sanitize_cell_text(input);
  const std::string_view text = trim_unicode(sanitized);
  if (text.empty()) return CellValue::null();

  ModelResult<CellValue> result = CellValue::null();
  switch (type.kind()) {
    case FieldTypeKind::Text: {
      std::optional<std::string> digits;
      if (hint && hint->find("phone") != std::string_view::npos) digits = expand_scientific_digits(text);
      result = CellValue::text(digits ? std::move(*digits) : std::string(text));
      break;
    }
    case FieldTypeKind::Number: {
      auto number = parse_number_text(text, type.get_if<FieldType::Number>()->format);
      if (!number) return std::unexpected(number.error());
      if (!std::isfinite(*number)) return std::unexpected(invalid("number"));
      result = CellValue::number(*number);
      break;
    }
    case FieldTypeKind::Boolean: {
      auto b = parse_boolean_text(text);
      if (!b) return std::unexpected(invalid("boolean"));
      result = CellValue::boolean(*b);
      break;
    }
    case FieldTypeKind::Date: {
      auto ms = date_for_field(text, type.get_if<FieldType::Date>()->options);
      if (!ms) return std::unexpected(invalid("date"));
      result = CellValue::date(*ms);
      break;
    }
    case FieldTypeKind::Json:
      if (text.size() > kMaxCellTextBytes) return std::unexpected(invalid("cell value"));
      result = CellValue::json(std::string(text));
      break;
    case FieldTypeKind::Url: {
      auto url = normalize_url(text, type.get_if<FieldType::Url>()->options);
      if (!url) return std::unexpected(invalid("url"));
      result = CellValue::text(std::move(*url));
      break;
    }
    case FieldTypeKind::Email: {
      auto email = check_email(text);
      if (!email) return std::unexpected(invalid("email"));
      result = CellValue::text(std::move(*email));
      break;
    }
    case FieldTypeKind::Phone: {
      auto digits = expand_scientific_digits(text);
      result = CellValue::text(digits ? std::move(*digits) : tidy_phone_text(text));
      break;
    }
    case FieldTypeKind::SingleSelect: {
      auto id = find_choice_by_name(type.select_config()->choices, text);
      if (!id) return std::unexpected(ModelError(std::move(id.error())));
      result = CellValue::text(std::move(*id));
      break;
    }
    case FieldTypeKind::MultiSelect:
      result = multi_select_value(text, *type.select_config());
      if (!result) return result;
      break;
    case FieldTypeKind::Formula:
    case FieldTypeKind::Enrichment:
      return std::unexpected(invalid("cell type"));
  }

  if (const std::string* s = result->if_text_or_json(); s && s->size() > kMaxCellTextBytes) {
    return std::unexpected(invalid("cell value"));
  }
  if (auto ok = check_cell_json_type(*result, type); !ok) return std::unexpected(ok.error());
  return result;
}

ModelResult<std::optional<CellValue>> parse_cell_text(std::string_view text, const FieldType& type,
                                                      std::optional<std::string_view> hint) {
  if (type.is_computed()) return std::unexpected(invalid("cell type"));
  if (const auto* number = type.get_if<FieldType::Number>()) {
    const std::string sanitized = sanitize_cell_text(text);
    const std::string_view trimmed = trim_unicode(sanitized);
    bool goes_on = trimmed.empty() || is_plain_number_text(trimmed) ||
                   (!number->format.is_default() && parse_formatted_number(trimmed, number->format));
    if (!goes_on) return std::nullopt;
  }
  auto value = check_cell_value(text, type, hint);
  if (!value) return std::nullopt;
  return std::optional<CellValue>(std::move(*value));
}

ModelResult<CellCoercion> convert_cell_value_to_type(const CellValue& value, const FieldType& new_type) {
  if (new_type.is_computed()) return std::unexpected(invalid("field type"));
  auto text = value_as_conversion_text(value);
  if (!text || trim_unicode(*text).empty()) return CellCoercion{CellCoercion::Empty{}};
  auto parsed = parse_cell_text(*text, new_type);
  if (!parsed) return std::unexpected(parsed.error());
  if (!*parsed) return CellCoercion{CellCoercion::NotConvertible{}};
  if ((*parsed)->is_null()) return CellCoercion{CellCoercion::Empty{}};
  return CellCoercion{std::move(**parsed)};
}

ModelResult<CellCoercion> coerce_cell_input(const CellValue& value, const FieldType& old_type,
                                            const FieldType& new_type) {
  const SelectConfig* old_choices = old_type.select_config();
  if (old_choices == nullptr) return convert_cell_value_to_type(value, new_type);

  const SelectConfig* new_choices = new_type.select_config();
  if (new_choices == nullptr) {
    if (auto names = choice_names_text(old_choices->choices, value)) {
      return convert_cell_value_to_type(CellValue::text(std::move(*names)), new_type);
    }
    if (!cell_choice_names(value).empty()) return CellCoercion{CellCoercion::NotConvertible{}};
    return CellCoercion{CellCoercion::Empty{}};
  }

  std::vector<std::string> tokens = cell_choice_names(value);
  if (tokens.empty()) return CellCoercion{CellCoercion::Empty{}};
  std::vector<std::string> kept;
  for (auto& token : tokens) {
    bool known = std::any_of(new_choices->choices.begin(), new_choices->choices.end(),
                             [&](const SelectChoice& c) { return c.id == token; });
    if (known) kept.push_back(std::move(token));
  }
  if (kept.empty()) return CellCoercion{CellCoercion::NotConvertible{}};
  if (new_type.kind() == FieldTypeKind::MultiSelect) return CellCoercion{choice_ids_to_json(kept)};
  return CellCoercion{CellValue::text(std::move(kept.front()))};
}

ModelResult<CellValue> convert_cell_edit(const CellEditValue& edit, const FieldType& type) {
  ModelResult<CellValue> result = CellValue::null();
  if (auto* typed = std::get_if<CellEditValue::TypedText>(&edit.value)) {
    std::string_view trimmed = trim_unicode(typed->text);
    if (trimmed.empty()) return CellValue::null();
    switch (type.kind()) {
      case FieldTypeKind::Text:
        result = CellValue::text(typed->text);
        break;
      case FieldTypeKind::Number: {
        auto number = parse_number_text(typed->text, type.get_if<FieldType::Number>()->format);
        if (!number) return std::unexpected(invalid("cell"));
        result = CellValue::number(*number);
        break;
      }
      case FieldTypeKind::Boolean:
        if (trimmed == "true") {
          result = CellValue::boolean(true);
        } else if (trimmed == "false") {
          result = CellValue::boolean(false);
        } else {
          return std::unexpected(invalid("cell"));
        }
        break;
      case FieldTypeKind::Date: {
        auto ms = date_for_field(typed->text, type.get_if<FieldType::Date>()->options);
        if (!ms) return std::unexpected(invalid("date"));
        result = CellValue::date(*ms);
        break;
      }
      case FieldTypeKind::Json:
        result = CellValue::json(typed->text);
        break;
      case FieldTypeKind::Formula:
      case FieldTypeKind::Enrichment:
        return std::unexpected(invalid("cell"));
      default:
        result = check_cell_value(typed->text, type);
        if (!result) return result;
    }
  } else if (std::holds_alternative<CellEditValue::Empty>(edit.value)) {
    result = CellValue::null();
  } else if (auto* text = std::get_if<CellEditValue::Text>(&edit.value)) {
    result = CellValue::text(text->text);
  } else if (auto* number = std::get_if<CellEditValue::Number>(&edit.value)) {
    if (!std::isfinite(number->value)) return std::unexpected(invalid("number"));
    result = CellValue::number(number->value);
  } else if (auto* b = std::get_if<CellEditValue::Boolean>(&edit.value)) {
    result = CellValue::boolean(b->value);
  } else if (auto* date_text = std::get_if<CellEditValue::DateText>(&edit.value)) {
    auto ms = parse_plain_date(date_text->text);
    if (!ms) return std::unexpected(ms.error());
    result = CellValue::date(*ms);
  } else if (auto* json_text = std::get_if<CellEditValue::JsonText>(&edit.value)) {
    result = CellValue::json(json_text->text);
  }
  if (auto ok = check_cell_json_type(*result, type); !ok) return std::unexpected(ok.error());
  return result;
}

ModelResult<void> check_cell_json_type(const CellValue& value, const FieldType& type) {
  if (value.is_null()) return {};
  auto mismatch = [] { return std::unexpected(invalid("cell type")); };
  auto json_must_parse = [&]() -> ModelResult<void> {
    if (!json_parses(value.as_json())) return std::unexpected(invalid("json cell"));
    return {};
  };
  switch (type.kind()) {
    case FieldTypeKind::Text:
    case FieldTypeKind::Url:
    case FieldTypeKind::Email:
    case FieldTypeKind::Phone:
      if (!value.is_text()) return mismatch();
      return {};
    case FieldTypeKind::Number:
      if (!value.is_number() || !std::isfinite(value.as_number())) return mismatch();
      return {};
    case FieldTypeKind::Boolean:
      if (!value.is_boolean()) return mismatch();
      return {};
    case FieldTypeKind::Date:
      if (!value.is_date()) return mismatch();
      return {};
    case FieldTypeKind::Json:
      if (!value.is_json()) return mismatch();
      return json_must_parse();
    case FieldTypeKind::SingleSelect:
      if (!value.is_text() || !is_valid_identifier(value.as_text())) return mismatch();
      return {};
    case FieldTypeKind::MultiSelect:
      if (!value.is_json()) return mismatch();
      return check_multi_select_json(value.as_json());
    case FieldTypeKind::Enrichment:
      switch (value.kind()) {
        case CellKind::Text:
        case CellKind::Boolean:
          return {};
        case CellKind::Number:
          if (!std::isfinite(value.as_number())) return mismatch();
          return {};
        case CellKind::Json:
          return json_must_parse();
        default:
          return mismatch();
      }
    case FieldTypeKind::Formula:
      if (!parse_override_cell(value)) return std::unexpected(invalid("formula cell"));
      return {};
  }
  return mismatch();
}

}  // namespace korvell::model
