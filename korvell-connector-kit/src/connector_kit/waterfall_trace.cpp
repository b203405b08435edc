#include "connector_kit/waterfall_trace.hpp"

#include <algorithm>
#include <array>

#include "connector_kit/provider_catalog.hpp"
#include "connector_kit/result_cell.hpp"
#include "connector_kit/result_markers.hpp"
#include "connector_kit/waterfall_texts.hpp"
#include "formula/compute/run_condition.hpp"
#include "model/enrichment_config.hpp"
#include "platform/json/read.hpp"
#include "platform/unicode/trim.hpp"

namespace korvell::connector_kit {

namespace {

using Kind = WaterfallStepState::Kind;

constexpr std::array<std::string_view, 13> kClassLabels = {
    "Valid",   "Catch-all", "Unknown", "Not found", "Invalid",        "Error",    "Found",
    "Created", "Updated",   "Removed", "Accepted",  "Already exists", "Rejected",
};

// What one step's cell says.
struct StepCell {
  std::optional<OutcomeClass> outcome;
  std::optional<std::string> answer;
  bool has_error_marker = false;
  std::optional<ResultCellError> error;  // a readable marker
};

std::optional<platform::json::Value> cell_json(const formula::FormulaRow& row, std::string_view field_id) {
  auto it = row.find(std::string(field_id));
  if (it == row.end()) return std::nullopt;
  const std::string* text = it->second.if_text_or_json();
  if (text == nullptr) return std::nullopt;
  auto parsed = platform::json::parse(*text);
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

const platform::json::Value* at_pointer(const platform::json::Value& root, std::string_view member,
                                        std::string_view key) {
  const platform::json::Value* result = root.get(member);
  return result == nullptr ? nullptr : result->get(key);
}

StepCell read_step_cell(const formula::FormulaRow& row, std::string_view field_id, std::string_view value_key) {
  StepCell out;
  const auto cell = cell_json(row, field_id);
  if (!cell) return out;
  if (const auto* outcome = cell->get(kOutcomeKey); outcome != nullptr && outcome->is_string()) {
    out.outcome = parse_outcome_class(outcome->as_string());
  }
  if (const auto* answer = at_pointer(*cell, kResultKey, value_key); answer != nullptr && answer->is_string()) {
    if (!platform::unicode::trim(answer->as_string()).empty()) out.answer = answer->as_string();
  }
  if (cell->is_object() && cell->as_object().contains(kErrorKey)) {
    out.has_error_marker = true;
    out.error = result_cell_error(*cell);
  }
  return out;
}

bool row_has_cell(const formula::FormulaRow& row, std::string_view field_id) {
  auto it = row.find(std::string(field_id));
  return it != row.end() && !it->second.is_null();
}

std::optional<std::size_t> step_index(const Waterfall& waterfall, std::string_view field_id) {
  auto it = std::ranges::find(waterfall.step_field_ids, field_id);
  if (it == waterfall.step_field_ids.end()) return std::nullopt;
  return static_cast<std::size_t>(it - waterfall.step_field_ids.begin());
}

// Whether a step's own cell already holds a result: a stored skip marker
// holds none, an error object does.
bool holds_result(const formula::FormulaRow& row, std::string_view field_id) {
  auto it = row.find(std::string(field_id));
  if (it == row.end() || it->second.is_null()) return false;
  if (!it->second.is_json() || !formula::is_enrichment_error_cell(it->second)) return true;
  auto parsed = platform::json::parse(it->second.as_json());
  return parsed && parsed->is_object() && parsed->as_object().contains(kErrorKey);
}

}  // namespace

std::string_view outcome_class_label(OutcomeClass c) { return kClassLabels[static_cast<std::size_t>(c)]; }

model::ModelResult<WaterfallRowTrace> trace_waterfall_row(std::span<const model::FieldDef> fields,
                                                          const Waterfall& waterfall, const formula::FormulaRow& row) {
  const std::string_view value_key = capability_value_key(waterfall.capability);
  WaterfallRowTrace trace;
  std::vector<StepCell> cells;
  for (std::size_t i = 0; i < waterfall.step_field_ids.size(); ++i) {
    const std::string& id = waterfall.step_field_ids[i];
    const model::FieldDef* field = model::find_field(fields, id);
    const auto* enrichment = field == nullptr ? nullptr : field->type.get_if<model::FieldType::Enrichment>();
    if (enrichment == nullptr || i >= waterfall.step_accepts.size()) {
      return std::unexpected(model::ModelError::invalid_value("waterfall step"));
    }
    StepCell cell = read_step_cell(row, id, value_key);
    if (!trace.accepted && cell.outcome && cell.answer &&
        std::ranges::find(waterfall.step_accepts[i], *cell.outcome) != waterfall.step_accepts[i].end()) {
      trace.accepted = true;
      trace.accepted_index = i;
      trace.answer = cell.answer;
    }
    WaterfallStepTrace step;
    step.field_id = id;
    step.provider_id = enrichment->config->provider_id;
    step.method_id = enrichment->config->method_id;
    if (cell.error) step.error_label = cell.error->label;
    step.outcome = cell.outcome;
    trace.steps.push_back(std::move(step));
    cells.push_back(std::move(cell));
  }

  const auto marked_state = [&](const StepCell& cell) -> std::optional<WaterfallStepState> {
    if (cell.outcome) return WaterfallStepState{Kind::Outcome, cell.outcome, {}, {}};
    if (cell.has_error_marker) {
      return WaterfallStepState{Kind::Failed, {}, cell.error ? std::optional(cell.error->label) : std::nullopt, {}};
    }
    return std::nullopt;
  };
  const auto untouched = [](const StepCell& cell) { return !cell.outcome && !cell.has_error_marker; };

  std::optional<std::string> answering_provider;
  if (trace.accepted) {
    const std::string& id = trace.steps[trace.accepted_index].provider_id;
    answering_provider = provider_display_name(id).value_or(id);
  }
  for (std::size_t i = 0; i < cells.size(); ++i) {
    WaterfallStepState state;
    if (auto marked = marked_state(cells[i])) {
      state = std::move(*marked);
    } else if (trace.accepted) {
      state = WaterfallStepState{Kind::ConditionNotMet, {}, {}, answering_provider};
    } else {
      const bool lost_before =
          std::any_of(cells.begin(), cells.begin() + static_cast<std::ptrdiff_t>(i), [](const StepCell& c) {
            return c.error && c.error->error_class == ProviderErrorClass::ProviderResponseLost;
          });
      const bool later_acted =
          std::any_of(cells.begin() + static_cast<std::ptrdiff_t>(i) + 1, cells.end(), std::not_fn(untouched));
      const bool earlier_untouched =
          std::any_of(cells.begin(), cells.begin() + static_cast<std::ptrdiff_t>(i), untouched);
      if (lost_before) {
        state.kind = Kind::ConditionNotMet;
      } else if (later_acted) {
        state.kind = Kind::Failed;
      } else if (i == 0 || earlier_untouched) {
        state.kind = Kind::NotRun;
      } else {
        state.kind = Kind::Failed;
      }
    }
    trace.steps[i].state = std::move(state);
  }

  // Rows the waterfall's own condition leaves out: nothing ran on them.
  if (const auto condition = waterfall_run_condition(fields, waterfall.step_field_ids)) {
    const bool any_cell =
        std::ranges::any_of(waterfall.step_field_ids, [&](const std::string& id) { return row_has_cell(row, id); });
    if (!any_cell && formula::evaluate_run_condition(*condition, fields, row) == formula::ConditionOutcome::NotMet) {
      for (auto& step : trace.steps) step.state = WaterfallStepState{Kind::ConditionNotMet, {}, {}, {}};
    }
  }
  return trace;
}

bool waterfall_step_should_skip(std::span<const model::FieldDef> fields, const Waterfall& waterfall,
                                std::string_view step_field_id, const formula::FormulaRow& row) {
  const bool own_result = holds_result(row, step_field_id);
  const auto index = step_index(waterfall, step_field_id);
  const auto trace = trace_waterfall_row(fields, waterfall, row);
  if (!trace || !trace->accepted) return false;
  if (!index) return true;
  if (trace->accepted_index < *index) return true;
  return trace->accepted_index != *index && own_result;
}

bool earlier_waterfall_step_answered(std::span<const model::FieldDef> fields, const Waterfall& waterfall,
                                     std::string_view field_id, const formula::FormulaRow& row) {
  const auto index = step_index(waterfall, field_id);
  if (!index) return false;
  const auto trace = trace_waterfall_row(fields, waterfall, row);
  return trace && trace->accepted && trace->accepted_index < *index;
}

std::string waterfall_step_state_text(const WaterfallStepState& state) {
  switch (state.kind) {
    case Kind::Outcome:
      return state.outcome ? std::string(outcome_class_label(*state.outcome)) : std::string();
    case Kind::Failed:
      return state.error_label ? "Failed \u00B7 " + *state.error_label : std::string("Failed");
    case Kind::ConditionNotMet:
      return "Condition not met";
    case Kind::Running:
      return "Running";
    case Kind::NotRun:
      return "Not run";
  }
  return {};
}

}  // namespace korvell::connector_kit
