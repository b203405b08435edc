#include "formula/compute/formula_plan.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <unordered_map>
#include <unordered_set>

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

// The stored value, borrowed when it needs no conversion.
struct StoredValue {
  const FormulaValue* borrowed = nullptr;
  std::optional<FormulaValue> owned;
};

std::optional<StoredValue> stored_value_of(const model::FieldDef* field, const FormulaRow& record,
                                           const std::string& id) {
  auto it = record.find(id);
  if (it == record.end()) return std::nullopt;
  if (field != nullptr && field->type.is_select()) {
    return StoredValue{nullptr, select_cell_value(field->type.select_config()->choices,
                                                  field->type.kind() == model::FieldTypeKind::MultiSelect, it->second)};
  }
  return StoredValue{&it->second, std::nullopt};
}

FormulaValue apply_override(const FormulaRow& record, const std::string& field_id, FormulaValue computed) {
  auto it = record.find(field_id);
  // Override cells are Json objects; any other stored cell is not one.
  if (it == record.end() || !it->second.is_json()) return computed;
  return model::resolve_override(it->second, computed);
}

// Computes formula fields with an explicit stack instead of recursion: a chain
// of formula fields may be as long as the row budget (100,000 fields), far
// deeper than the thread's stack allows.
class Computation {
 public:
  Computation(const FormulaPlan& plan, const FormulaRow& record, RowEvalState& state)
      : plan_(plan), record_(record), state_(state) {}

  // `memoise_top` false: the caller drops the state right after, so the
  // requested field's own result need not be kept.
  FieldComputation compute(std::string_view field_id, bool memoise_top = true) {
    memoise_top_ = memoise_top;
    std::optional<FieldComputation> done = begin(field_id);
    while (!frames_.empty()) {
      Frame& frame = frames_.back();
      if (done) {
        // The result of the formula field the top frame was waiting for.
        if (!*done) {
          const FormulaPlanEntry& failed = frame.entry;
          frames_.pop_back();
          done = settle(failed, std::move(*done));
          continue;
        }
        frame.row.add_owned(*frame.entry.resolved[frame.next].id, std::move(**done));
        ++frame.next;
        done.reset();
      }
      // Referenced ids are taken in id order so that which failing input a
      // formula shows is the same on every run.
      while (frame.next < frame.entry.resolved.size()) {
        const ResolvedReference& ref = frame.entry.resolved[frame.next];
        if (ref.formula != nullptr) break;
        add_stored(frame.row, ref);
        ++frame.next;
      }
      if (frame.next < frame.entry.resolved.size()) {
        done = begin(*frame.entry.resolved[frame.next].id);
        continue;
      }
      const FormulaPlanEntry& entry = frame.entry;
      FieldComputation result = evaluate(entry, frame.row);
      frames_.pop_back();
      done = settle(entry, std::move(result));
    }
    return std::move(*done);
  }

 private:
  struct Frame {
    explicit Frame(const FormulaPlanEntry& e) : entry(e), row(e.resolved.size()) {}
    const FormulaPlanEntry& entry;
    std::size_t next = 0;  // the first reference not yet in `row`
    ReferenceRow row;
  };

  // Steps 1 to 4 of a computation: a result at once, or none when a frame
  // was pushed to gather the entry's inputs.
  std::optional<FieldComputation> begin(std::string_view field_id) {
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
    if (!entry->expression) return settle(*entry, std::unexpected(entry->expression.error()));
    if (entry->in_cycle) return settle(*entry, std::unexpected(FormulaFieldError::cycle()));
    frames_.emplace_back(*entry);
    return std::nullopt;
  }

  // Memoises the entry's result when it fits; called with the entry's own
  // frame already popped, so no frame left means the requested field.
  FieldComputation settle(const FormulaPlanEntry& entry, FieldComputation result) {
    if (frames_.empty() && !memoise_top_) return result;
    const std::uint64_t cost = kMemoEntryOverheadBytes + entry.field_id.size() + result_text_length(result);
    if (state_.memo_bytes + cost <= kMemoLimitBytes) {
      state_.memo_bytes += cost;
      state_.memo.emplace(entry.field_id, result);
    }
    return result;
  }

  void add_stored(ReferenceRow& row, const ResolvedReference& ref) {
    const std::string& id = *ref.id;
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

  // Steps 6 to 8, once every input is in `row`.
  FieldComputation evaluate(const FormulaPlanEntry& entry, const ReferenceRow& row) {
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
  bool memoise_top_ = true;
  // The formula fields being computed, innermost last; a deque so that a
  // frame never moves (its row points into itself).
  std::deque<Frame> frames_;
};

// Marks every entry that sits on a cycle of formula references or leads into
// one, in a single depth-first pass: a reference to an entry still open on
// the walk closes a cycle, and an entry is marked when any entry it reads is.
// Iterative, since a chain may be as long as the table is wide.
void mark_cycles(std::map<std::string, FormulaPlanEntry, std::less<>>& entries) {
  enum class Visit : std::uint8_t { New, Open, Done };
  std::vector<FormulaPlanEntry*> nodes;
  std::unordered_map<const FormulaPlanEntry*, std::size_t> index;
  nodes.reserve(entries.size());
  index.reserve(entries.size());
  for (auto& [id, entry] : entries) {
    index.emplace(&entry, nodes.size());
    nodes.push_back(&entry);
  }
  std::vector<Visit> visits(nodes.size(), Visit::New);
  struct Step {
    std::size_t node;
    std::size_t next_ref;
  };
  std::vector<Step> walk;
  for (std::size_t root = 0; root < nodes.size(); ++root) {
    if (visits[root] != Visit::New) continue;
    visits[root] = Visit::Open;
    walk.push_back({root, 0});
    while (!walk.empty()) {
      Step& step = walk.back();
      FormulaPlanEntry& entry = *nodes[step.node];
      if (step.next_ref < entry.resolved.size()) {
        const FormulaPlanEntry* read = entry.resolved[step.next_ref++].formula;
        if (read == nullptr) continue;
        const std::size_t next = index.at(read);
        if (visits[next] == Visit::New) {
          visits[next] = Visit::Open;
          walk.push_back({next, 0});
        } else if (visits[next] == Visit::Open || read->in_cycle) {
          entry.in_cycle = true;
        }
        continue;
      }
      visits[step.node] = Visit::Done;
      walk.pop_back();
      if (entry.in_cycle && !walk.empty()) nodes[walk.back().node]->in_cycle = true;
    }
  }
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

const model::FieldDef* FormulaPlan::field(std::string_view id) const {
  auto it = field_index_.find(id);
  return it == field_index_.end() ? nullptr : &fields_[it->second];
}

const FormulaPlanEntry* FormulaPlan::entry(std::string_view field_id) const {
  auto it = entries_.find(field_id);
  return it == entries_.end() ? nullptr : &it->second;
}

FormulaPlan compile_table_formulas(std::span<const model::FieldDef> fields) {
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

  for (auto& [id, entry] : plan.entries_) {
    entry.resolved.reserve(entry.references.size());
    for (const auto& ref : entry.references) {
      entry.resolved.push_back({&ref, plan.entry(ref), plan.field(ref)});
    }
  }
  mark_cycles(plan.entries_);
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

FieldComputation compute_field_value(std::span<const model::FieldDef> fields, const FormulaRow& record,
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

FormulaValue select_cell_value(std::span<const model::SelectChoice> choices, bool multiple, const FormulaValue& cell) {
  std::vector<std::string> names;
  for (const auto& id : model::cell_choice_names(cell)) {
    for (const auto& choice : choices) {
      if (choice.id == id) {
        names.push_back(choice.name);
        break;
      }
    }
  }
  if (names.empty()) return FormulaValue::null();
  if (!multiple) return FormulaValue::text(std::move(names.front()));
  json::Array array;
  for (auto& name : names) array.emplace_back(std::move(name));
  return FormulaValue::json(json::write(json::Value(std::move(array))));
}

std::optional<FormulaValue> stored_field_value(std::span<const model::FieldDef> fields, const FormulaRow& record,
                                               std::string_view field_id) {
  const std::string id(field_id);
  auto stored = stored_value_of(model::find_field(fields, field_id), record, id);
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
  // The graph with the field's own references put in place of its entry.
  const auto references_of = [&](std::string_view id) -> const std::set<std::string>* {
    if (id == field_id) return &references;
    auto it = graph.find(std::string(id));
    return it == graph.end() ? nullptr : &it->second;
  };
  struct Step {
    const std::set<std::string>* references;  // none for an id without an entry
    std::set<std::string>::const_iterator next;
  };
  std::vector<std::string_view> path;
  std::unordered_map<std::string_view, std::size_t> position_on_path;
  std::unordered_set<std::string_view> visited;
  std::vector<Step> walk;
  // Depth first, keeping the path: an id met again while on the path closes
  // the cycle from its first occurrence to the end.
  const auto enter = [&](std::string_view id) -> std::optional<std::vector<std::string>> {
    if (auto on_path = position_on_path.find(id); on_path != position_on_path.end()) {
      return std::vector<std::string>(path.begin() + static_cast<std::ptrdiff_t>(on_path->second), path.end());
    }
    if (!visited.insert(id).second) return std::nullopt;
    position_on_path.emplace(id, path.size());
    path.push_back(id);
    const std::set<std::string>* next = references_of(id);
    walk.push_back({next, next != nullptr ? next->begin() : std::set<std::string>::const_iterator{}});
    return std::nullopt;
  };
  if (auto found = enter(field_id)) return found;
  while (!walk.empty()) {
    Step& step = walk.back();
    if (step.references != nullptr && step.next != step.references->end()) {
      const std::string& id = *step.next++;
      if (auto found = enter(id)) return found;
      continue;
    }
    position_on_path.erase(path.back());
    path.pop_back();
    walk.pop_back();
  }
  return std::nullopt;
}

}  // namespace korvell::formula
