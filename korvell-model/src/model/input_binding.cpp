#include "model/input_binding.hpp"

#include <cmath>

#include "model/identifier.hpp"
#include "model/json_path.hpp"
#include "model/unicode_text.hpp"

namespace korvell::model {

namespace {

constexpr std::string_view kTemplateSubject = "enrichment input template";

ModelResult<void> check_source_field(std::string_view field_id,
                                     const std::set<std::string, std::less<>>& table_field_ids) {
  if (!is_valid_identifier(field_id)) return std::unexpected(ModelError::invalid_value("field"));
  if (!table_field_ids.contains(field_id)) {
    return std::unexpected(ModelError::invalid_value("enrichment source field"));
  }
  return {};
}

bool is_blank_text_cell(const CellValue& value) {
  const auto* text = value.if_text();
  return text != nullptr && trim_unicode(*text).empty();
}

}  // namespace

ModelResult<std::vector<TemplatePlaceholder>> parse_input_template(std::string_view text) {
  std::vector<TemplatePlaceholder> out;
  std::size_t at = 0;
  while (true) {
    const auto open = text.find('{', at);
    if (open == std::string_view::npos) return out;
    // Braces are ASCII, so a byte scan never stops inside a multi-byte character.
    const auto close = text.find_first_of("{}", open + 1);
    if (close == std::string_view::npos || text[close] == '{') {
      return std::unexpected(ModelError::invalid_value(std::string(kTemplateSubject)));
    }
    const auto inner = trim_unicode(text.substr(open + 1, close - open - 1));
    if (inner.empty()) return std::unexpected(ModelError::invalid_value(std::string(kTemplateSubject)));
    out.push_back({open, close + 1, std::string(inner)});
    at = close + 1;
  }
}

std::vector<TemplateReference> template_field_references(std::string_view text) {
  auto placeholders = parse_input_template(text);
  if (!placeholders) return {};
  std::vector<TemplateReference> out;
  out.reserve(placeholders->size());
  for (auto& p : *placeholders) {
    std::string_view ref = p.text;
    bool required = false;
    if (!ref.empty() && ref.back() == '!') {
      ref.remove_suffix(1);
      ref = trim_unicode_end(ref);
      required = true;
    }
    out.push_back({std::string(ref), p.start, p.end, required});
  }
  return out;
}

std::vector<std::string> binding_field_ids(const InputBinding& binding) {
  return std::visit(
      [](const auto& b) -> std::vector<std::string> {
        using B = std::decay_t<decltype(b)>;
        if constexpr (std::is_same_v<B, InputBinding::Field> || std::is_same_v<B, InputBinding::JsonPath>) {
          return {b.field_id};
        } else if constexpr (std::is_same_v<B, InputBinding::Value>) {
          return {};
        } else {
          std::vector<std::string> out;
          auto placeholders = parse_input_template(b.template_text);
          if (!placeholders) return out;
          for (const auto& p : *placeholders) out.push_back(split_field_reference(p.text).name);
          return out;
        }
      },
      binding.kind);
}

ModelResult<void> validate_input_binding(const InputBinding& binding,
                                         const std::set<std::string, std::less<>>& table_field_ids) {
  return std::visit(
      [&](const auto& b) -> ModelResult<void> {
        using B = std::decay_t<decltype(b)>;
        if constexpr (std::is_same_v<B, InputBinding::Field>) {
          return check_source_field(b.field_id, table_field_ids);
        } else if constexpr (std::is_same_v<B, InputBinding::JsonPath>) {
          if (auto ok = check_source_field(b.field_id, table_field_ids); !ok) return ok;
          return validate_json_path(b.json_path);
        } else if constexpr (std::is_same_v<B, InputBinding::Value>) {
          const auto& v = b.value;
          if (v.is_bool() || v.is_number()) return {};
          if (v.is_string() && v.as_string().size() <= kMaxConstantTextBytes) return {};
          return std::unexpected(ModelError::invalid_value("enrichment input value"));
        } else {
          const auto& text = b.template_text;
          if (text.size() > kMaxTemplateBytes || trim_unicode(text).empty()) {
            return std::unexpected(ModelError::invalid_value(std::string(kTemplateSubject)));
          }
          auto placeholders = parse_input_template(text);
          if (!placeholders) return std::unexpected(std::move(placeholders.error()));
          for (const auto& p : *placeholders) {
            const auto ref = split_field_reference(p.text);
            if (auto ok = check_source_field(ref.name, table_field_ids); !ok) return ok;
            if (ref.pointer) {
              if (auto ok = validate_json_path(*ref.pointer); !ok) return ok;
            }
          }
          return {};
        }
      },
      binding.kind);
}

std::optional<CellValue> resolve_json_path_binding(std::string_view field_id, std::string_view json_pointer,
                                                   const RowCells& row) {
  if (!validate_json_path(json_pointer)) return std::nullopt;
  const auto it = row.find(field_id);
  if (it == row.end()) return std::nullopt;
  return cell_value_at_json_pointer(it->second, json_pointer);
}

std::optional<CellValue> resolve_input_binding(const InputBinding& binding, const RowCells& row) {
  return std::visit(
      [&](const auto& b) -> std::optional<CellValue> {
        using B = std::decay_t<decltype(b)>;
        if constexpr (std::is_same_v<B, InputBinding::Field>) {
          const auto it = row.find(b.field_id);
          if (it == row.end()) return std::nullopt;
          return it->second;
        } else if constexpr (std::is_same_v<B, InputBinding::JsonPath>) {
          return resolve_json_path_binding(b.field_id, b.json_path, row);
        } else if constexpr (std::is_same_v<B, InputBinding::Value>) {
          const auto& v = b.value;
          if (v.is_bool()) return CellValue::boolean(v.as_bool());
          if (v.is_string()) return CellValue::text(v.as_string());
          if (v.is_number()) {
            const double d = v.as_number().as_f64();
            if (!std::isfinite(d)) return std::nullopt;
            return CellValue::number(d);
          }
          return std::nullopt;
        } else {
          const std::string_view text = b.template_text;
          auto placeholders = parse_input_template(text);
          if (!placeholders) return std::nullopt;
          std::string out;
          std::size_t literal_from = 0;
          for (const auto& p : *placeholders) {
            const auto ref = split_field_reference(p.text);
            std::optional<CellValue> value;
            if (ref.pointer) {
              value = resolve_json_path_binding(ref.name, *ref.pointer, row);
            } else if (auto it = row.find(ref.name); it != row.end()) {
              value = it->second;
            }
            if (ref.required && (!value || value->is_null() || is_blank_text_cell(*value))) return std::nullopt;
            out.append(text.substr(literal_from, p.start - literal_from));
            if (value && !value->is_null()) {
              if (const auto* t = value->if_text()) {
                out.append(*t);
              } else {
                out.append(value_to_text(*value));
              }
            }
            literal_from = p.end;
          }
          out.append(text.substr(literal_from));
          return CellValue::text(std::move(out));
        }
      },
      binding.kind);
}

}  // namespace korvell::model
