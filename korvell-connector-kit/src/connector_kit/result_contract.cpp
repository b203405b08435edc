#include "connector_kit/result_contract.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "connector_kit/result_cell.hpp"
#include "connector_kit/result_markers.hpp"
#include "model/json_pointer_lookup.hpp"
#include "model/unicode_text.hpp"
#include "platform/unicode/text_length.hpp"

namespace korvell::connector_kit {

namespace json = platform::json;

namespace {

constexpr std::size_t kMaxDisplayValueBytes = 2048;
constexpr std::size_t kMaxInputPlaceholderChars = 40;
constexpr std::size_t kMaxAnswerPlaceholderBytes = 64;

bool non_blank_text(const json::Value& value) {
  return value.is_string() && !model::trim_unicode(value.as_string()).empty();
}

bool filled(const json::Value& value) {
  switch (value.kind()) {
    case json::Kind::Boolean:
      return value.as_bool();
    case json::Kind::Number:
      return true;
    case json::Kind::String:
      return non_blank_text(value);
    case json::Kind::Array:
      return !value.as_array().empty();
    case json::Kind::Object:
      return !value.as_object().empty();
    default:
      return false;
  }
}

bool rule_holds(const ResultRule& rule, const json::Value& answer) {
  const json::Value* value = model::lookup_json_pointer(answer, rule.at);
  if (const auto* equals = std::get_if<RuleEquals>(&rule.test)) {
    return value != nullptr && value->is_string() && value->as_string() == equals->text;
  }
  if (const auto* is = std::get_if<RuleIs>(&rule.test)) {
    return value != nullptr && value->is_bool() && value->as_bool() == is->value;
  }
  switch (std::get<RuleCheck>(rule.test)) {
    case RuleCheck::Blank:
      return value == nullptr || value->is_null() || (value->is_string() && !non_blank_text(*value));
    case RuleCheck::Present:
      return value != nullptr && non_blank_text(*value);
    case RuleCheck::Filled:
      return value != nullptr && filled(*value);
    case RuleCheck::Zero:
      return value != nullptr && value->is_number() && value->as_number().as_f64() == 0.0;
    case RuleCheck::Any:
      return true;
  }
  return false;
}

// A value the display shows: a boolean, a number, or a text that is not blank
// and at most 2048 bytes.
bool displayable(const json::Value& value) {
  return value.is_bool() || value.is_number() ||
         (non_blank_text(value) && value.as_string().size() <= kMaxDisplayValueBytes);
}

bool is_action(MethodKind kind) { return kind == MethodKind::RowAction || kind == MethodKind::ProviderAction; }

OutcomeClass verb_class(ProviderHttpMethod verb) {
  switch (verb) {
    case ProviderHttpMethod::Post:
      return OutcomeClass::Created;
    case ProviderHttpMethod::Put:
    case ProviderHttpMethod::Patch:
      return OutcomeClass::Updated;
    case ProviderHttpMethod::Delete:
      return OutcomeClass::Removed;
    case ProviderHttpMethod::Get:
      break;
  }
  return OutcomeClass::Unknown;
}

// An action that is not a GET takes its success class, else its verb's.
std::optional<OutcomeClass> action_class(const CatalogMethod& method) {
  if (!is_action(method.kind) || method.verb == ProviderHttpMethod::Get) return std::nullopt;
  return method.answer.success_class.value_or(verb_class(method.verb));
}

OutcomeClass undeclared_class(const CatalogMethod& method, std::uint16_t status, const json::Value& answer) {
  if (status == 204 || (answer.is_null() && status != 202 && status != 201)) {
    return action_class(method).value_or(OutcomeClass::Unknown);
  }
  if (status == 202) return OutcomeClass::Accepted;
  if (status == 201) return OutcomeClass::Created;
  if (method.kind == MethodKind::ListImport) {
    const json::Value* list = method.result_path ? model::lookup_json_pointer(answer, *method.result_path) : nullptr;
    return list != nullptr && list->is_array() && !list->as_array().empty() ? OutcomeClass::Found
                                                                            : OutcomeClass::NotFound;
  }
  if (auto action = action_class(method)) return *action;
  switch (answer.kind()) {
    case json::Kind::Boolean:
      return answer.as_bool() ? OutcomeClass::Found : OutcomeClass::NotFound;
    case json::Kind::Number:
      return OutcomeClass::Found;
    case json::Kind::String:
      return non_blank_text(answer) ? OutcomeClass::Found : OutcomeClass::NotFound;
    case json::Kind::Array:
      return answer.as_array().empty() ? OutcomeClass::NotFound : OutcomeClass::Found;
    case json::Kind::Object:
      for (const auto& [key, member] : answer.as_object()) {
        if (key != "operation" && key != "provider" && filled(member)) return OutcomeClass::Found;
      }
      return OutcomeClass::NotFound;
    default:
      return OutcomeClass::NotFound;
  }
}

std::optional<std::string> answer_placeholder(const json::Value& value) {
  if (value.is_string()) {
    const std::string& text = value.as_string();
    if (text.empty() || text.size() > kMaxAnswerPlaceholderBytes) return std::nullopt;
    return text;
  }
  if (!value.is_number()) return std::nullopt;
  std::string_view text = value.as_number().text();
  std::string_view digits = text.starts_with('+') ? text.substr(1) : text;
  std::uint64_t n = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (!digits.empty() && ec == std::errc() && end == digits.data() + digits.size()) return group_thousands(n);
  return std::string(text);
}

}  // namespace

std::pair<OutcomeClass, bool> classify_answer_by_rules(std::span<const ResultRule> rules, const json::Value& answer) {
  for (const auto& rule : rules) {
    if (rule_holds(rule, answer)) return {rule.outcome, rule.billable};
  }
  return {OutcomeClass::Unknown, false};
}

json::Value result_display(const DeclaredResult& result, const json::Value& answer, OutcomeClass outcome) {
  json::Object display;
  if (result.capability == ResultCapability::EmailValidation)
    display.set("verdict", std::string(outcome_class_name(outcome)));
  display.set("outcome", std::string(outcome_class_name(outcome)));
  for (const auto& field : result.fields) {
    const json::Value* value = model::lookup_json_pointer(answer, field.from);
    if (value != nullptr && displayable(*value)) display.set(field.to, *value);
  }
  return display;
}

std::optional<std::string> render_success_text(std::string_view text, OutcomeClass outcome, const json::Value& answer,
                                               const json::Value& inputs) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t open = text.find('{', at);
    if (open == std::string_view::npos) {
      out.append(text.substr(at));
      break;
    }
    const std::size_t close = text.find('}', open);
    if (close == std::string_view::npos) return std::nullopt;
    out.append(text.substr(at, open - at));
    const std::string_view name = text.substr(open + 1, close - open - 1);
    if (name == "class") {
      out.append(outcome_class_name(outcome));
    } else if (name.starts_with("input")) {
      const json::Value* value = model::lookup_json_pointer(inputs, name.substr(5));
      const std::string* input = value ? value->if_string() : nullptr;
      const bool plain =
          input != nullptr && !input->empty() && input->size() <= kMaxInputPlaceholderChars &&
          std::all_of(input->begin(), input->end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
          });
      out.append(plain ? *input : std::string("record"));
    } else {
      const json::Value* value = model::lookup_json_pointer(answer, name);
      auto inserted = value ? answer_placeholder(*value) : std::nullopt;
      if (!inserted) return std::nullopt;
      out.append(*inserted);
    }
    at = close + 1;
  }
  return out;
}

ClassifiedAnswer classify_method_answer(const CatalogMethod& method, std::uint16_t status, const json::Value& answer,
                                        const json::Value& inputs) {
  ClassifiedAnswer out;
  if (method.result) {
    auto [outcome, billable] = classify_answer_by_rules(method.result->rules, answer);
    out.outcome = status == 202 ? OutcomeClass::Accepted : outcome;
    out.billable = billable;
    out.display = result_display(*method.result, answer, out.outcome);
  } else {
    out.outcome = undeclared_class(method, status, answer);
    out.billable = out.outcome != OutcomeClass::Unknown && out.outcome != OutcomeClass::NotFound;
    json::Object display;
    display.set("outcome", std::string(outcome_class_name(out.outcome)));
    if (answer.is_object()) {
      for (const auto& key : method.output_fields) {
        const json::Value* value = answer.get(key);
        if (value != nullptr && displayable(*value)) {
          display.set("value", *value);
          break;
        }
      }
    }
    out.display = std::move(display);
  }
  std::optional<std::string> label;
  const bool succeeded = out.outcome == OutcomeClass::Found || out.outcome == OutcomeClass::Created ||
                         out.outcome == OutcomeClass::Updated || out.outcome == OutcomeClass::Removed;
  if (succeeded && method.answer.success_text) {
    label = render_success_text(*method.answer.success_text, out.outcome, answer, inputs);
  }
  if (!label && !method.result && out.outcome == OutcomeClass::Found && answer.is_object()) {
    for (const auto& key : method.output_fields) {
      const json::Value* value = answer.get(key);
      if (value == nullptr || !value->is_string()) continue;
      if ((label = first_display_line(value->as_string()))) break;
    }
  }
  if (label && out.display.is_object()) out.display.as_object().set("label", std::move(*label));
  return out;
}

json::Value answer_cell_object(const json::Value& answer, std::uint16_t status) {
  json::Value cell = answer.is_object() ? answer : json::Value(json::Object{{std::string(kResponseKey), answer}});
  for (std::string_view key : {kDisplayKey, kOutcomeKey, kResultKey, kErrorKey}) cell.as_object().swap_remove(key);
  cell.as_object().set(std::string(kHttpStatusKey), json::Value(static_cast<std::uint32_t>(status)));
  return cell;
}

void attach_result_markers(json::Value& cell, OutcomeClass outcome, json::Value display) {
  if (!cell.is_object()) return;
  cell.as_object().set(std::string(kOutcomeKey), std::string(outcome_class_name(outcome)));
  cell.as_object().set(std::string(kResultKey), std::move(display));
}

std::string group_thousands(std::uint64_t count) {
  const std::string digits = std::to_string(count);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

std::string row_count_text(std::uint64_t count) {
  if (count == 0) return "No results";
  if (count == 1) return "1 row";
  return group_thousands(count) + " rows";
}

}  // namespace korvell::connector_kit
