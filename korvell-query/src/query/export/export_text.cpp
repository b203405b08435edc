#include "query/export/export_text.hpp"

#include "formula/value.hpp"
#include "platform/json/read.hpp"
#include "platform/unicode/text_length.hpp"
#include "platform/unicode/trim.hpp"
#include "platform/unicode/utf8.hpp"

namespace korvell::query {

namespace json = platform::json;
namespace unicode = platform::unicode;

namespace {

bool invisible(char32_t c) {
  return c == 0x061C || c == 0x200B || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

bool digit(char c) { return c >= '0' && c <= '9'; }

// An optional sign, then digits and "." holding at least one digit; returns
// where that run ends, or npos when it has no digit.
std::size_t signed_number_run(std::string_view t) {
  std::size_t i = (!t.empty() && (t[0] == '+' || t[0] == '-')) ? 1 : 0;
  bool any = false;
  for (; i < t.size() && (digit(t[i]) || t[i] == '.'); ++i) {
    if (digit(t[i])) any = true;
  }
  return any ? i : std::string_view::npos;
}

bool reads_as_number(std::string_view t) {
  const std::size_t end = signed_number_run(t);
  return end != std::string_view::npos && end == t.size();
}

bool reads_as_phone(std::string_view t) {
  const std::size_t end = signed_number_run(t);
  if (end == std::string_view::npos || end >= t.size() || t[end] != ' ') return false;
  const std::string_view rest = t.substr(end + 1);
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const char c = rest[i];
    if (c == '-') {
      const bool before = i > 0 && digit(rest[i - 1]);
      if (!before || i + 1 >= rest.size() || !digit(rest[i + 1])) return false;
      continue;
    }
    if (!(digit(c) || c == ' ' || c == '(' || c == ')' || c == '.')) return false;
  }
  return true;
}

bool starts_dangerously(std::string_view t) {
  if (t.empty()) return false;
  const char c = t[0];
  if (c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r') return true;
  const char32_t first = unicode::decode_at(t, 0).value;
  return first == 0xFF1D || first == 0xFF0B || first == 0xFF0D || first == 0xFF20;
}

// The label of a well-formed "_korvell_error" member.
std::optional<std::string> error_label(const json::Value& object) {
  const json::Value* error = object.get("_korvell_error");
  if (error == nullptr || !error->is_object()) return std::nullopt;
  const json::Value* cls = error->get("class");
  const json::Value* label = error->get("label");
  if (cls == nullptr || !cls->is_string() || label == nullptr || !label->is_string()) return std::nullopt;
  if (unicode::char_count(label->as_string()) > 40) return std::nullopt;
  return label->as_string();
}

}  // namespace

std::string guard_spreadsheet_text(std::string_view text, bool raw) {
  if (raw) return std::string(text);
  std::string cleaned;
  cleaned.reserve(text.size());
  for (unicode::Scalar s : unicode::Utf8Scalars(text)) {
    if (!invisible(s.value)) cleaned.append(text.substr(s.offset, s.length));
  }
  if (starts_dangerously(cleaned) && !reads_as_number(cleaned) && !reads_as_phone(cleaned)) return "'" + cleaned;
  return cleaned;
}

void write_csv_field(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

std::string result_cell_export_text(std::string_view stored) {
  auto parsed = json::parse(stored);
  if (!parsed || !parsed->is_object()) return std::string(stored);
  if (auto label = error_label(*parsed)) return *label;
  if (parsed->get("_korvell_error") == nullptr &&
      formula::is_enrichment_error_cell(model::CellValue::json(std::string(stored)))) {
    return "";
  }
  if (const json::Value* display = parsed->get("_korvell_display"); display && display->is_object()) {
    const json::Value* label = display->get("label");
    if (label && label->is_string() && !unicode::trim(label->as_string()).empty() &&
        unicode::char_count(label->as_string()) <= 120) {
      return label->as_string();
    }
  }
  if (const json::Value* status = parsed->get("http_status"); status && status->is_number()) {
    std::string_view digits = status->as_number().text();
    if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
    if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos) {
      if (auto v = json::Number::from_text(std::string(digits)).as_u64()) return std::to_string(*v);
    }
  }
  return std::string(stored);
}

ExportColumn export_column_of_field(const model::FieldDef& field) {
  ExportColumnKind kind = ExportColumnKind::Text;
  switch (field.type.kind()) {
    case model::FieldTypeKind::Number:
      kind = ExportColumnKind::Number;
      break;
    case model::FieldTypeKind::Boolean:
      kind = ExportColumnKind::Boolean;
      break;
    case model::FieldTypeKind::Date:
      kind = ExportColumnKind::Date;
      break;
    case model::FieldTypeKind::Json:
      kind = ExportColumnKind::Json;
      break;
    case model::FieldTypeKind::Formula:
      kind = ExportColumnKind::Formula;
      break;
    case model::FieldTypeKind::Enrichment:
      kind = ExportColumnKind::Enrichment;
      break;
    default:
      break;
  }
  return ExportColumn{field.id, field.key, field.label, kind};
}

std::string export_file_name(std::string_view table_name, bool json) {
  std::string name;
  for (unicode::Scalar s : unicode::Utf8Scalars(table_name)) {
    const char32_t c = s.value;
    const bool keep =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
    name += keep ? static_cast<char>(c) : '_';
  }
  const std::size_t first = name.find_first_not_of('_');
  name = first == std::string::npos ? "" : name.substr(first, name.find_last_not_of('_') - first + 1);
  if (name.empty()) name = "table";
  const std::string extension = json ? "json" : "csv";
  const std::size_t dot = name.find('.');
  std::string stem = name.substr(0, dot);
  for (char& c : stem) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  const bool reserved =
      stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL" ||
      ((stem.starts_with("COM") || stem.starts_with("LPT")) && stem.size() == 4 && stem[3] >= '1' && stem[3] <= '9');
  if (reserved) {
    const std::string rest = dot == std::string::npos ? "" : name.substr(dot);
    return name.substr(0, dot) + "_" + rest + "." + extension;
  }
  return name + "." + extension;
}

}  // namespace korvell::query
