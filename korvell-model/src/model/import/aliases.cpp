#include "model/import/aliases.hpp"

#include <array>

#include "model/date_time.hpp"
#include "model/unicode_text.hpp"
#include "model/validation/cell_checks.hpp"
#include "model/validation/email_address.hpp"
#include "model/validation/url_normalization.hpp"
#include "platform/json/read.hpp"
#include "platform/unicode/ascii_case.hpp"
#include "platform/unicode/properties.hpp"

namespace korvell::model {

namespace {

constexpr std::array<std::string_view, 9> kIdentifierWords = {
    "sic", "naics", "postal", "zip", "place_id", "placeid", "linkedin_id", "account_id", "apollo_account"};

using platform::unicode::ascii_lower;

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

using platform::unicode::is_control;

// An optional "-", no "+", and no leading zero before the first ".", "e" or "E".
bool is_plain_import_number(std::string_view s) {
  if (s.find('+') != std::string_view::npos) return false;
  std::string_view body = s.starts_with('-') ? s.substr(1) : s;
  const auto integer = body.substr(0, body.find_first_of(".eE"));
  if (integer.size() >= 2 && integer[0] == '0') return false;
  return is_plain_number_text(s);
}

bool is_iso_date(std::string_view s) {
  if (s.size() != 10) return false;
  for (std::size_t i = 0; i < 10; ++i) {
    const bool dash = i == 4 || i == 7;
    if (dash ? s[i] != '-' : (s[i] < '0' || s[i] > '9')) return false;
  }
  return parse_plain_date(s).has_value();
}

bool is_iso_date_time(std::string_view s) {
  return s.size() > 10 && is_iso_date(s.substr(0, 10)) && (s[10] == 'T' || s[10] == ' ') &&
         parse_date_time_text(s).has_value();
}

DateFormat slash_format(std::optional<DateOrder> order) {
  if (!order) return DateFormat::Local;
  return *order == DateOrder::Dmy ? DateFormat::European : DateFormat::Us;
}

}  // namespace

CsvDelimiter detect_csv_delimiter(std::string_view text) {
  std::string_view line;
  bool found = false;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const auto candidate = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (!trim_unicode(candidate).empty()) {
      line = candidate;
      found = true;
      break;
    }
  }
  if (!found) return {};
  if (line.size() > 4 && ascii_lower(line.substr(0, 4)) == "sep=") return {line[4], true};
  std::size_t commas = 0, semicolons = 0, tabs = 0, pipes = 0;
  bool quoted = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted) {
      commas += c == ',';
      semicolons += c == ';';
      tabs += c == '\t';
      pipes += c == '|';
    }
  }
  char chosen = ',';
  std::size_t chosen_count = commas;
  if (tabs > std::max(commas, semicolons)) {
    chosen = '\t';
    chosen_count = tabs;
  } else if (semicolons > commas) {
    chosen = ';';
    chosen_count = semicolons;
  }
  if (pipes > chosen_count) chosen = '|';
  return {chosen, false};
}

std::string normalize_header_key(std::string_view header) {
  const std::string lower = unicode_lower(trim_unicode(header));
  std::string out;
  bool pending_separator = false;
  for (const auto& s : platform::unicode::Utf8Scalars(lower)) {
    const bool separator = s.valid && (is_unicode_white_space(s.value) || s.value == '-' || s.value == '_');
    if (separator) {
      pending_separator = true;
      continue;
    }
    if (pending_separator && !out.empty()) out.push_back('_');
    pending_separator = false;
    out.append(lower, s.offset, s.length);
  }
  while (!out.empty() && out.front() == '_') out.erase(out.begin());
  while (!out.empty() && out.back() == '_') out.pop_back();
  return out;
}

std::string clean_header_label(std::string_view header) {
  const auto trimmed = trim_unicode(header);
  std::string out;
  for (const auto& s : platform::unicode::Utf8Scalars(trimmed)) {
    std::string piece =
        s.valid && is_control(s.value) ? std::string(" ") : std::string(trimmed.substr(s.offset, s.length));
    if (out.size() + piece.size() > kMaxImportLabelBytes) break;
    out += piece;
  }
  return std::string(trim_unicode_end(out));
}

bool looks_like_json_document(std::string_view text) {
  if (!text.starts_with('[') && !text.starts_with('{')) return false;
  return platform::json::parse(text).has_value();
}

FieldType infer_import_column_type(std::string_view field_name, std::string_view header,
                                   const std::vector<std::string>& samples, std::optional<DateOrder> date_order,
                                   std::optional<NumberSeparators> separators) {
  const std::string name = ascii_lower(field_name);
  const std::string key = normalize_header_key(header);
  auto either_is = [&](std::string_view word) { return name == word || key == word; };
  if (contains(name, "phone") || contains(key, "phone") || either_is("cell") || either_is("mobile") ||
      either_is("cell_number") || either_is("mobile_number")) {
    return FieldType::Phone{};
  }
  if (name.ends_with("_id") || name.ends_with("_uuid") || name == "placeid" || name == "cid" || name == "fid") {
    return FieldType::Text{};
  }
  for (auto word : kIdentifierWords) {
    if (contains(name, word) || contains(key, word)) return FieldType::Text{};
  }
  for (const auto& sample : samples) {
    const auto s = trim_unicode(sample);
    if (s.size() > 1 && s[0] == '[' && (s[1] == '\'' || s[1] == '"') && s.back() == ']' &&
        (s[s.size() - 2] == '\'' || s[s.size() - 2] == '"')) {
      return FieldType::Text{};
    }
  }
  return infer_type_from_samples(samples, date_order, separators);
}

FieldType infer_type_from_samples(const std::vector<std::string>& samples, std::optional<DateOrder> date_order,
                                  std::optional<NumberSeparators> separators) {
  NumberFormat grouped_format;
  grouped_format.thousands = true;
  grouped_format.separators = separators;
  const bool grouping_possible = separators != NumberSeparators::CommaPeriod;
  DateOptions slash_options;
  slash_options.format = slash_format(date_order);

  std::size_t count = 0, booleans = 0, numbers = 0, non_boolean_numbers = 0, dates = 0, emails = 0, urls = 0, jsons = 0;
  bool saw_grouped = false, saw_date_time = false, saw_slash_date = false;
  for (const auto& raw : samples) {
    const auto s = trim_unicode(raw);
    if (s.empty()) continue;
    ++count;
    const bool is_boolean = parse_boolean_text(s).has_value();
    const bool plain = is_plain_import_number(s);
    const bool grouped =
        !plain && grouping_possible && contains(s, ",") && parse_formatted_number(s, grouped_format).has_value();
    const bool is_number = plain || grouped;
    saw_grouped = saw_grouped || grouped;
    booleans += is_boolean;
    numbers += is_number;
    non_boolean_numbers += is_number && !is_boolean;

    const bool iso_date = is_iso_date(s);
    const bool iso_date_time = !iso_date && is_iso_date_time(s);
    const bool slash_date = !iso_date && !iso_date_time && date_order != DateOrder::Ymd && contains(s, "/") &&
                            parse_date_cell_text(s, slash_options).has_value();
    dates += iso_date || iso_date_time || slash_date;
    saw_date_time = saw_date_time || iso_date_time;
    saw_slash_date = saw_slash_date || slash_date;

    emails += check_email(s).has_value();
    urls += !is_number && normalize_url(s, UrlOptions{}).has_value();
    jsons += looks_like_json_document(s);
  }
  if (count == 0) return FieldType::Text{};
  const std::size_t threshold = (count * 8 + 9) / 10;  // 80 %, rounded up
  if (booleans >= threshold && non_boolean_numbers == 0) return FieldType::Boolean{};
  if (numbers >= threshold) return FieldType::Number{saw_grouped ? grouped_format : NumberFormat{}};
  if (dates >= threshold) {
    DateOptions options;
    options.include_time = saw_date_time;
    if (saw_slash_date) options.format = slash_format(date_order);
    return FieldType::Date{options};
  }
  if (emails >= threshold) return FieldType::Email{};
  if (urls >= threshold) return FieldType::Url{};
  if (jsons * 100 >= count * 90) return FieldType::Json{};
  return FieldType::Text{};
}

}  // namespace korvell::model
