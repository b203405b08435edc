// JSON look-ups through wildcard paths and enrichment run states:
// evaluators attached to their catalogue rows. These receive enrichment
// markers unchanged, so RUN_STATE and HAS_RUN can read them.
#include <string>
#include <string_view>

#include "formula/functions/argument_text.hpp"
#include "model/cell_value.hpp"
#include "model/json_path.hpp"
#include "platform/json/read.hpp"

namespace korvell::formula {
namespace {

FormulaEvalResult blank() { return FormulaValue::null(); }

// The non-blank values a wildcard path reaches; none for a blank source.
std::expected<std::optional<std::vector<FormulaValue>>, FormulaEvalError> json_pointer_values(
    std::string_view function, const FormulaValue& source, const FormulaValue& path) {
  const std::string* path_text = path.if_text();
  if (path_text == nullptr) return std::unexpected(FormulaEvalError::invalid_json_lookup());
  if (is_formula_blank(source)) return std::optional<std::vector<FormulaValue>>();
  const std::string* text = source.if_text_or_json();
  if (text == nullptr) return std::unexpected(type_mismatch(function, "a JSON field", source));
  std::vector<FormulaValue> values;
  auto document = platform::json::parse(*text);
  if (!document) return std::optional<std::vector<FormulaValue>>(std::move(values));
  if (!model::validate_json_path(*path_text)) return std::unexpected(FormulaEvalError::invalid_json_lookup());
  for (const auto* node : model::json_wildcard_walk(*document, model::json_pointer_segments(*path_text))) {
    auto value = model::json_to_cell_value(*node);
    if (!value || is_formula_blank(*value)) continue;
    values.push_back(std::move(*value));
  }
  return std::optional<std::vector<FormulaValue>>(std::move(values));
}

FormulaEvalResult eval_json_join(FormulaArgs args) {
  const std::string separator = formula_text_form(args[2]);
  auto values = json_pointer_values("JSON_JOIN", args[0], args[1]);
  if (!values) return std::unexpected(values.error());
  if (!*values || (*values)->empty()) return blank();
  std::string out;
  std::string scratch;
  for (std::size_t i = 0; i < (*values)->size(); ++i) {
    if (i > 0) out += separator;
    out += text_form_view((**values)[i], scratch);
    if (auto error = check_cell_limit(out.size())) return std::unexpected(*error);
  }
  return FormulaValue::text(std::move(out));
}

FormulaEvalResult eval_json_count(FormulaArgs args) {
  auto values = json_pointer_values("JSON_COUNT", args[0], args[1]);
  if (!values) return std::unexpected(values.error());
  if (!*values) return blank();
  return FormulaValue::number(static_cast<double>((*values)->size()));
}

std::string_view error_class_state(const platform::json::Value& error) {
  if (const auto* object = error.if_object()) {
    if (const auto* klass = object->find("class"); klass != nullptr && klass->is_string()) {
      const std::string& name = klass->as_string();
      if (name == "stopped") return "stopped";
      if (name == "rate_limited") return "rate_limited";
      if (name == "provider_response_lost") return "lost";
    }
  }
  return "failed";
}

std::string_view enrichment_run_state(const FormulaValue& value) {
  if (const std::string* text = value.if_json()) {
    auto parsed = platform::json::parse(*text);
    if (parsed && parsed->is_object()) {
      const auto& object = parsed->as_object();
      if (const auto* error = object.find("_korvell_error")) return error_class_state(*error);
      if (object.size() == 1) {
        const auto* reason = object.find("skipped");
        if (reason != nullptr && reason->is_string()) {
          const std::string& r = reason->as_string();
          if (r == "missing_input") return "missing_input";
          if (r == "condition_false") return "condition_not_met";
          if (r == "cap_reached") return "cap_reached";
        }
      }
      if (object.empty()) return "not_run";
      const auto* outcome = object.find("_korvell_outcome");
      if (outcome != nullptr && outcome->is_string() && outcome->as_string() == "not_found") return "not_found";
      return "found";
    }
  }
  return is_formula_blank(value) ? "not_run" : "found";
}

FormulaEvalResult eval_run_state(FormulaArgs args) {
  return FormulaValue::text(std::string(enrichment_run_state(args[0])));
}

FormulaEvalResult eval_has_run(FormulaArgs args) {
  const std::string_view state = enrichment_run_state(args[0]);
  const bool not_sent =
      state == "not_run" || state == "missing_input" || state == "condition_not_met" || state == "cap_reached";
  return FormulaValue::boolean(!not_sent);
}

}  // namespace

void register_json_run_state_functions(FunctionRegistrar& registrar) {
  registrar.add("JSON_JOIN", eval_json_join);
  registrar.add("JSON_COUNT", eval_json_count);
  registrar.add("RUN_STATE", eval_run_state);
  registrar.add("HAS_RUN", eval_has_run);
}

}  // namespace korvell::formula
