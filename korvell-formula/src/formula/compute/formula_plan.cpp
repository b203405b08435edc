#include "formula/compute/formula_plan.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "formula/parser.hpp"
#include "model/cell_override.hpp"
#include "model/json_path.hpp"
#include "model/json_pointer_lookup.hpp"
#include "model/select_choices.hpp"
#include "platform/json/read.hpp"
#include "platform/json/write.hpp"

namespace korvell::formula {
namespace {

namespace json = platform::json;

std::uint64_t result_text_length(const FieldComputation& result) {
  if (result) {
    if (const auto* text = result->if_text_or_json()) return text->size();
    return 0;
  }
  return result.error().text.size();
}

// The values one formula reads, served to the evaluator without building a
// map: most point into the record, computed and select values are owned.
class ReferenceRow final : public FormulaRowView {
 public:
  explicit ReferenceRow(std::size_t capacity) {
    if (capacity > kInline) {
      heap_slots_.resize(capacity);
      heap_owned_.resize(capacity);
    }
  }
  const FormulaValue* find(const std::string& field_id) const override {
    const Slot* slots = heap_slots_.empty() ? inline_slots_.data() : heap_slots_.data();
    for (std::size_t i = 0; i < size_; ++i) {
      if (*slots[i].id == field_id) return slots[i].value;
    }
    return nullptr;
  }
  void add_borrowed(const std::string& id, const FormulaValue& value) { slot(size_++) = {&id, &value}; }
  void add_owned(const std::string& id, FormulaValue value) {
    FormulaValue& owned = heap_owned_.empty() ? inline_owned_[size_] : heap_owned_[size_];
    owned = std::move(value);
    slot(size_++) = {&id, &owned};
  }

 private:
  static constexpr std::size_t kInline = 8;
  struct Slot {
    const std::string* id = nullptr;
    const FormulaValue* value = nullptr;
  };
  Slot& slot(std::size_t i) { return heap_slots_.empty() ? inline_slots_[i] : heap_slots_[i]; }

  std::size_t size_ = 0;
  std::array<Slot, kInline> inline_slots_{};
  std::array<FormulaValue, kInline> inline_owned_{};
  std::vector<Slot> heap_slots_;
  std::vector<FormulaValue> heap_owned_;
};

// Select cells read as the names of their choices.
std::optional<FormulaValue> select_value(const FieldDef& field, const FormulaValue& cell) {
  const model::SelectConfig* config = field.type.select_config();
  std::vector<std::string> names;
  for (const auto& id : model::cell_choice_names(cell)) {
    for (const auto& choice : config->choices) {
      if (choice.id == id) {
        names.push_back(choice.name);
        break;
      }
    }
  }
  if (names.empty()) return FormulaValue::null();
  if (field.type.kind() == model::FieldTypeKind::SingleSelect) return FormulaValue::text(std::move(names.front()));
  json::Array array;
  for (auto& name : names) array.emplace_back(std::move(name));
  return FormulaValue::json(json::write(json::Value(std::move(array))));
}

// The stored value, borrowed when it needs no conversion.
struct StoredValue {
  const FormulaValue* borrowed = nullptr;
  std::optional<FormulaValue> owned;
};

std::optional<StoredValue> stored_value_of(const FieldDef* field, const FormulaRow& record, const std::string& id) {
  auto it = record.find(id);
  if (it == record.end()) return std::nullopt;
  if (field != nullptr && field->type.is_select()) return StoredValue{nullptr, select_value(*field, it->second)};
  return StoredValue{&it->second, std::nullopt};
}

FormulaValue apply_override(const FormulaRow& record, const std::string& field_id, FormulaValue computed) {
  auto it = record.find(field_id);
  // Override cells are Json objects; any other stored cell is not one.
  if (it == record.end() || !it->second.is_json()) return computed;
  return model::resolve_override(it->second, computed);
}

class Computation {
 public:
  Computation(const FormulaPlan& plan, const FormulaRow& record, RowEvalState& state)
      : plan_(plan), record_(record), state_(state) {}

  // `memoise_top` false: the caller drops the state right after, so the
  // requested field's own result need not be kept.
  FieldComputation compute(std::string_view field_id, bool memoise_top = true) {
    if (state_.steps >= kRowFormulaBudget) {
      return std::unexpected(FormulaFieldError::failed(FormulaEvalError::budget_exceeded(state_.steps).to_string()));
    }
    ++state_.steps;

    const FormulaPlanEntry* entry = plan_.entry(field_id);
    if (entry == nullptr) {
      const std::string id(field_id);
      auto stored = stored_value_of(plan_.field(field_id), record_, id);
      if (!stored) return FormulaValue::null();
      return stored->borrowed ? *stored->borrowed : std::move(*stored->owned);
    }
    if (auto hit = state_.memo.find(field_id); hit != state_.memo.end()) return hit->second;

    FieldComputation result = evaluate(*entry);
    if (!memoise_top) return result;
    const std::uint64_t cost = kMemoEntryOverheadBytes + field_id.size() + result_text_length(result);
    if (state_.memo_bytes + cost <= kMemoLimitBytes) {
      state_.memo_bytes += cost;
      state_.memo.emplace(std::string(field_id), result);
    }
    return result;
  }

 private:
  FieldComputation evaluate(const FormulaPlanEntry& entry) {
    if (!entry.expression) return std::unexpected(entry.expression.error());
    if (entry.in_cycle) return std::unexpected(FormulaFieldError::cycle());

    ReferenceRow row(entry.resolved.size());
    // Referenced ids are taken in id order so that which failing input a
    // formula shows is the same on every run.
    for (const auto& ref : entry.resolved) {
      const std::string& id = *ref.id;
      if (ref.formula != nullptr) {
        auto value = compute(id);
        if (!value) return value;
        row.add_owned(id, std::move(*value));
        continue;
      }
      auto stored = stored_value_of(ref.field, record_, id);
      if (stored) {
        if (stored->borrowed != nullptr) {
          row.add_borrowed(id, *stored->borrowed);
        } else {
          row.add_owned(id, std::move(*stored->owned));
        }
      } else if (ref.field != nullptr) {
        row.add_owned(id, FormulaValue::null());
      }
    }

    if (entry.json_lookup) {
      const FormulaValue* source = row.find(entry.json_lookup->source_field_id);
      if (source != nullptr && source->is_json()) {
        auto document = cached_json_document(state_, entry.json_lookup->source_field_id, source->as_json());
        if (!*document)
          return std::unexpected(FormulaFieldError::failed(FormulaEvalError::invalid_json_lookup().to_string()));
        const json::Value* found = model::lookup_json_pointer(**document, entry.json_lookup->pointer);
        FormulaValue value = FormulaValue::null();
        if (found != nullptr) {
          if (auto converted = model::json_to_cell_value(*found)) value = std::move(*converted);
        }
        return apply_override(record_, entry.field_id, std::move(value));
      }
    }

    auto value = eval_formula_value(*entry.expression, row);
    if (!value) {
      if (value.error().kind() == FormulaEvalErrorKind::MissingField) {
        return std::unexpected(FormulaFieldError::missing_field(value.error().name()));
      }
      return std::unexpected(FormulaFieldError::failed(value.error().to_string()));
    }
    return apply_override(record_, entry.field_id, std::move(*value));
  }

  const FormulaPlan& plan_;
  const FormulaRow& record_;
  RowEvalState& state_;
};

bool cycle_walk(const std::string& id, const FormulaReferenceGraph& graph, std::vector<std::string>& path,
                std::set<std::string>& visited, std::optional<std::vector<std::string>>& found) {
  if (auto on_path = std::find(path.begin(), path.end(), id); on_path != path.end()) {
    found = std::vector<std::string>(on_path, path.end());
    return true;
  }
  if (visited.contains(id)) return false;
  visited.insert(id);
  path.push_back(id);
  if (auto it = graph.find(id); it != graph.end()) {
    for (const auto& next : it->second) {
      if (cycle_walk(next, graph, path, visited, found)) return true;
    }
  }
  path.pop_back();
  return false;
}

}  // namespace

std::string FormulaFieldError::cell_text() const {
  switch (kind) {
    case Kind::Cycle:
      return "#ERROR!cycle";
    case Kind::MissingField:
      return "#ERROR!missing:" + text;
    case Kind::Failed:
      return "#ERROR!" + text;
  }
  return "#ERROR!";
}

const FieldDef* FormulaPlan::field(std::string_view id) const {
  auto it = field_index_.find(id);
  return it == field_index_.end() ? nullptr : &fields_[it->second];
}

const FormulaPlanEntry* FormulaPlan::entry(std::string_view field_id) const {
  auto it = entries_.find(field_id);
  return it == entries_.end() ? nullptr : &it->second;
}

FormulaPlan compile_table_formulas(std::span<const FieldDef> fields) {
  FormulaPlan plan;
  plan.fields_.assign(fields.begin(), fields.end());
  for (std::size_t i = 0; i < plan.fields_.size(); ++i) plan.field_index_.emplace(plan.fields_[i].id, i);

  for (const auto& field : plan.fields_) {
    const auto* formula = field.type.get_if<model::FieldType::Formula>();
    if (formula == nullptr) continue;
    FormulaPlanEntry entry;
    entry.field_id = field.id;
    auto expr = parse_formula(formula->definition.expression);
    if (!expr) {
      entry.expression = std::unexpected(FormulaFieldError::failed(expr.error().to_string()));
    } else {
      entry.references = formula_field_refs(*expr);
      if (expr->kind == ExprNodeKind::Call && expr->name == "JSON_LOOKUP" && expr->children.size() == 2 &&
          expr->children[0].kind == ExprNodeKind::FieldRef && expr->children[1].is_text_literal() &&
          model::validate_json_path(expr->children[1].literal.as_text())) {
        entry.json_lookup = JsonLookupPair{expr->children[0].name, expr->children[1].literal.as_text()};
      }
      entry.expression = std::move(*expr);
    }
    plan.entries_.insert_or_assign(field.id, std::move(entry));
  }

  FormulaReferenceGraph graph;
  for (const auto& [id, entry] : plan.entries_) graph[id] = entry.references;
  // The graph already holds every entry's own references, so each walk can
  // start on it directly.
  for (auto& [id, entry] : plan.entries_) {
    std::vector<std::string> path;
    std::set<std::string> visited;
    std::optional<std::vector<std::string>> found;
    entry.in_cycle = cycle_walk(id, graph, path, visited, found);
  }
  for (auto& [id, entry] : plan.entries_) {
    for (const auto& ref : entry.references) {
      entry.resolved.push_back({&ref, plan.entry(ref), plan.field(ref)});
    }
  }
  return plan;
}

FieldComputation compute_formula_field(const FormulaPlan& plan, const FormulaRow& record, std::string_view field_id,
                                       RowEvalState& state) {
  return Computation(plan, record, state).compute(field_id);
}

FormulaEvalResult eval_formula_value(const FormulaExpr& expr, const FormulaRowView& row) {
  auto value = eval_formula_expr(expr, row, 0);
  if (value && value->is_number() && std::isnan(value->as_number())) return FormulaValue::null();
  return value;
}

FormulaEvalResult eval_formula_value(const FormulaExpr& expr, const FormulaRow& row) {
  return eval_formula_value(expr, FormulaRowMapView(row));
}

void fill_formula_cells(const FormulaPlan& plan, FormulaRow& record,
                        const std::optional<std::vector<std::string>>& only) {
  RowEvalState state;
  for (const auto& field : plan.fields()) {
    if (plan.entry(field.id) == nullptr) continue;
    if (only && std::find(only->begin(), only->end(), field.id) == only->end()) continue;
    auto result = compute_formula_field(plan, record, field.id, state);
    record.insert_or_assign(field.id, result ? std::move(*result) : FormulaValue::text(result.error().cell_text()));
  }
}

FieldComputation compute_field_value(std::span<const FieldDef> fields, const FormulaRow& record,
                                     std::string_view field_id) {
  const FormulaPlan plan = compile_table_formulas(fields);
  RowEvalState state;
  return compute_formula_field(plan, record, field_id, state);
}

FieldComputation compute_field_with_fresh_state(const FormulaPlan& plan, const FormulaRow& record,
                                                std::string_view field_id) {
  RowEvalState state;
  return Computation(plan, record, state).compute(field_id, false);
}

std::vector<std::string> fields_with_formula_inputs(const FormulaPlan& plan, std::span<const std::string> ids) {
  std::set<std::string> result(ids.begin(), ids.end());
  std::vector<std::string> work(ids.begin(), ids.end());
  while (!work.empty()) {
    const std::string id = std::move(work.back());
    work.pop_back();
    const FormulaPlanEntry* entry = plan.entry(id);
    if (entry == nullptr) continue;
    for (const auto& ref : entry->references) {
      if (result.insert(ref).second) work.push_back(ref);
    }
  }
  return {result.begin(), result.end()};
}

std::optional<FormulaValue> stored_field_value(std::span<const FieldDef> fields, const FormulaRow& record,
                                               std::string_view field_id) {
  const std::string id(field_id);
  auto stored = stored_value_of(find_field(fields, field_id), record, id);
  if (!stored) return std::nullopt;
  return stored->borrowed ? *stored->borrowed : std::move(*stored->owned);
}

std::shared_ptr<const JsonDocument> cached_json_document(RowEvalState& state, std::string_view source_field_id,
                                                         const std::string& json_text) {
  if (auto it = state.documents.find(source_field_id); it != state.documents.end()) return it->second;
  auto parsed = json::parse(json_text);
  auto document = std::make_shared<const JsonDocument>(parsed ? JsonDocument(std::move(*parsed)) : std::nullopt);
  if (state.document_bytes + json_text.size() <= kDocumentCacheLimitBytes) {
    state.document_bytes += json_text.size();
    state.documents.emplace(std::string(source_field_id), document);
  }
  return document;
}

std::optional<std::vector<std::string>> find_formula_cycle(const std::string& field_id,
                                                           const std::set<std::string>& references,
                                                           const FormulaReferenceGraph& graph) {
  FormulaReferenceGraph copy = graph;
  copy[field_id] = references;
  std::vector<std::string> path;
  std::set<std::string> visited;
  std::optional<std::vector<std::string>> found;
  cycle_walk(field_id, copy, path, visited, found);
  return found;
}

}  // namespace korvell::formula
