// The value-level rules of a CSV import's column plan: the delimiter, header
// keys and labels, and the field type a new column gets from its header and
// its sample values. The import command layer owns the plan and the file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/field_options.hpp"
#include "model/field_type.hpp"
#include "model/regional_settings.hpp"

namespace korvell::model {

inline constexpr std::size_t kMaxImportLabelBytes = 80;

struct CsvDelimiter {
  char delimiter = ',';
  bool explicit_marker = false;  // given by a leading "sep=" line
  bool operator==(const CsvDelimiter&) const = default;
};

// From the first non-blank line: "sep=X", else the most frequent of tab,
// semicolon, comma and "|" outside double quotes (ties to the comma).
CsvDelimiter detect_csv_delimiter(std::string_view text);

// Lower case, runs of white space, "-" and "_" as one "_": "E-mail Address" -> "e_mail_address".
std::string normalize_header_key(std::string_view header);
// Trimmed, control characters as spaces, at most 80 bytes.
std::string clean_header_label(std::string_view header);

// Begins with "[" or "{" and parses as one JSON value.
bool looks_like_json_document(std::string_view text);

FieldType infer_import_column_type(std::string_view field_name, std::string_view header,
                                   const std::vector<std::string>& samples, std::optional<DateOrder> date_order,
                                   std::optional<NumberSeparators> separators);
FieldType infer_type_from_samples(const std::vector<std::string>& samples, std::optional<DateOrder> date_order,
                                  std::optional<NumberSeparators> separators);

}  // namespace korvell::model
