#include "query/filter/filter_model.hpp"

#include <cmath>
#include <optional>
#include <variant>

#include "model/filter_spec.hpp"
#include "model/number_text.hpp"
#include "platform/unicode/ascii_case.hpp"
#include "platform/unicode/trim.hpp"

namespace korvell::query {

namespace json = platform::json;
using model::FilterCombinator;
using model::FilterGroup;
using model::FilterOperator;

namespace {

// The JSON number of a decimal text, when it is one and finite.
std::optional<json::Value> number_from_text(const json::Value& v) {
  const std::string* text = v.if_string();
  if (text == nullptr) return std::nullopt;
  const std::string_view trimmed = platform::unicode::trim(*text);
  // parse_decimal_f64 also reads "inf" and "nan"; only digits count here.
  if (trimmed.empty()) return std::nullopt;
  for (char c : trimmed) {
    const bool allowed = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
    if (!allowed) return std::nullopt;
  }
  auto parsed = model::parse_decimal_f64(trimmed);
  if (!parsed || !std::isfinite(*parsed)) return std::nullopt;
  auto number = json::Number::from_double(*parsed);
  if (!number) return std::nullopt;
  return json::Value(*number);
}

void coerce_number_member(json::Object& object, std::string_view name) {
  json::Value* member = object.find(name);
  if (member == nullptr) return;
  if (auto number = number_from_text(*member)) *member = std::move(*number);
}

void coerce_value(json::Value& value) {
  json::Object& object = value.as_object();
  const json::Value* kind = object.find("kind");
  if (kind != nullptr && kind->is_string()) {
    const std::string& k = kind->as_string();
    if (k == "number") {
      coerce_number_member(object, "value");
    } else if (k == "boolean") {
      json::Value* member = object.find("value");
      if (member == nullptr || !member->is_string()) return;
      const std::string lowered = platform::unicode::ascii_lower(platform::unicode::trim(member->as_string()));
      if (lowered == "true") *member = json::Value(true);
      if (lowered == "false") *member = json::Value(false);
    } else if (k == "number_list") {
      json::Value* values = object.find("values");
      if (values == nullptr || !values->is_array()) return;
      for (json::Value& element : values->as_array()) {
        if (auto number = number_from_text(element)) element = std::move(*number);
      }
    } else if (k == "number_range") {
      coerce_number_member(object, "start");
      coerce_number_member(object, "end");
    }
    return;
  }
  if (const json::Value* text = object.find("text")) {
    json::Value replacement = json::Object{{"kind", json::Value("text")}, {"value", *text}};
    value = std::move(replacement);
  }
}

bool is_single_condition_or(const FilterGroup& g) {
  return g.combinator == FilterCombinator::Or && g.items.size() == 1 && g.groups.empty();
}

void add_conjunct(FilterGroup& out, const FilterGroup& g) {
  if (g.combinator == FilterCombinator::Or && !is_single_condition_or(g)) {
    out.groups.push_back(g);
    return;
  }
  out.items.insert(out.items.end(), g.items.begin(), g.items.end());
  out.groups.insert(out.groups.end(), g.groups.begin(), g.groups.end());
}

// What one condition says a new record's cell must hold.
struct Claim {
  bool empty = false;
  model::CellValue value;
};

std::optional<Claim> claim_of(const model::FilterCondition& c, model::FieldTypeKind type) {
  using K = model::FieldTypeKind;
  const bool text_type = type == K::Text || type == K::Url || type == K::Email || type == K::Phone;
  switch (c.op) {
    case FilterOperator::IsEmpty:
      if (text_type || type == K::Number || type == K::Boolean) return Claim{true, {}};
      return std::nullopt;
    case FilterOperator::Is:
      if (auto* t = c.value.get_if<model::FilterValue::Text>(); t && text_type) {
        return Claim{false, model::CellValue::text(t->value)};
      }
      if (auto* b = c.value.get_if<model::FilterValue::Boolean>(); b && type == K::Boolean) {
        return Claim{false, model::CellValue::boolean(b->value)};
      }
      return std::nullopt;
    case FilterOperator::Eq:
      if (auto* n = c.value.get_if<model::FilterValue::Number>(); n && type == K::Number) {
        return Claim{false, model::CellValue::number(n->value)};
      }
      return std::nullopt;
    case FilterOperator::IsTrue:
      if (type == K::Boolean) return Claim{false, model::CellValue::boolean(true)};
      return std::nullopt;
    case FilterOperator::IsFalse:
      if (type == K::Boolean) return Claim{false, model::CellValue::boolean(false)};
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

}  // namespace

void filter_from_json(json::Value& value) {
  if (!value.is_object()) return;
  json::Value* root = value.as_object().find("root");
  if (root == nullptr || !root->is_object()) return;
  json::Value* items = root->as_object().find("items");
  if (items == nullptr || !items->is_array()) return;
  for (json::Value& item : items->as_array()) {
    if (!item.is_object()) continue;
    json::Object& object = item.as_object();
    if (json::Value* op = object.find("operator"); op && op->is_string()) {
      if (op->as_string() == "co" || op->as_string() == "con") *op = json::Value("contains");
    }
    if (object.contains("text") && !object.contains("value")) {
      json::Value text = *object.find("text");
      object.erase("text");
      object.set("value", json::Object{{"kind", json::Value("text")}, {"value", std::move(text)}});
    }
    if (json::Value* v = object.find("value"); v && v->is_object()) coerce_value(*v);
  }
}

FilterGroup and_filter_groups(const FilterGroup& first, const FilterGroup& second) {
  if (model::filter_is_empty(first)) return second;
  if (model::filter_is_empty(second)) return first;
  FilterGroup out;
  out.combinator = FilterCombinator::And;
  add_conjunct(out, first);
  add_conjunct(out, second);
  return out;
}

std::vector<std::pair<std::string, model::CellValue>> filter_default_values(const FilterGroup& root,
                                                                            std::span<const model::FieldDef> fields) {
  std::vector<std::pair<std::string, model::CellValue>> out;
  if (root.combinator == FilterCombinator::Or && root.items.size() + root.groups.size() > 1) return out;
  if (root.items.empty() || fields.empty()) return out;

  struct Entry {
    std::string field_id;
    Claim claim;
    bool valid = true;
  };
  std::vector<Entry> entries;
  for (const auto& condition : root.items) {
    if (condition.json_path) continue;
    const model::FieldDef* field = model::find_field(fields, condition.field_id);
    if (field == nullptr) continue;
    auto claim = claim_of(condition, field->type.kind());
    if (!claim) continue;
    Entry* entry = nullptr;
    for (auto& e : entries) {
      if (e.field_id == condition.field_id) entry = &e;
    }
    if (entry == nullptr) {
      entries.push_back(Entry{condition.field_id, std::move(*claim), true});
      continue;
    }
    if (!entry->valid) continue;
    // CellValue equality is by kind and payload, numbers numerically.
    const bool agrees = entry->claim.empty ? claim->empty : (!claim->empty && entry->claim.value == claim->value);
    if (!agrees) entry->valid = false;
  }
  for (auto& e : entries) {
    if (e.valid && !e.claim.empty) out.emplace_back(e.field_id, e.claim.value);
  }
  return out;
}

model::ModelResult<model::CivilDate> parse_filter_date(std::string_view text) {
  const auto refuse = [] { return std::unexpected(model::ModelError::invalid_value("filter date")); };
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return refuse();
  auto digits = [&](std::size_t from, std::size_t count) -> std::optional<unsigned> {
    unsigned n = 0;
    for (std::size_t i = from; i < from + count; ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      n = n * 10 + static_cast<unsigned>(text[i] - '0');
    }
    return n;
  };
  auto year = digits(0, 4);
  auto month = digits(5, 2);
  auto day = digits(8, 2);
  if (!year || !month || !day) return refuse();
  if (*month < 1 || *month > 12 || *day < 1 || *day > model::days_in_month(*year, *month)) return refuse();
  return model::CivilDate{static_cast<std::int64_t>(*year), *month, *day};
}

}  // namespace korvell::query
