// Formula plans and field computation. A FormulaPlan parses every formula
// field of a table once, with the fields it reads and whether it sits on a
// cycle; it is immutable and may be read by several threads. A RowEvalState
// belongs to one computation over one record (never share it between
// records: its memo is keyed by field id alone) and carries the step budget,
// the memo of computed fields and the cache of parsed JSON documents.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formula/evaluator.hpp"
#include "formula/expr.hpp"
#include "formula/value.hpp"
#include "model/field_def.hpp"
#include "model/select_config.hpp"
#include "platform/json/value.hpp"

namespace korvell::formula {

inline constexpr std::uint64_t kRowFormulaBudget = 100000;
inline constexpr std::uint64_t kMemoLimitBytes = 1048576;
inline constexpr std::uint64_t kMemoInitialBytes = 120;
inline constexpr std::uint64_t kMemoEntryOverheadBytes = 512;
inline constexpr std::uint64_t kDocumentCacheLimitBytes = 4194304;

// The failure of one formula cell and the text the cell shows for it.
struct FormulaFieldError {
  enum class Kind : std::uint8_t { Cycle, MissingField, Failed };
  Kind kind = Kind::Failed;
  std::string text;  // the field id of MissingField, the message of Failed

  static FormulaFieldError cycle() { return {Kind::Cycle, {}}; }
  static FormulaFieldError missing_field(std::string id) { return {Kind::MissingField, std::move(id)}; }
  static FormulaFieldError failed(std::string message) { return {Kind::Failed, std::move(message)}; }

  // "#ERROR!cycle", "#ERROR!missing:{id}", "#ERROR!{message}".
  std::string cell_text() const;
  bool operator==(const FormulaFieldError&) const = default;
};

using FieldComputation = std::expected<FormulaValue, FormulaFieldError>;

struct JsonLookupPair {
  std::string source_field_id;
  std::string pointer;
};

struct FormulaPlanEntry;

// A reference of a formula resolved against the plan once, so computing a
// record looks nothing up by name.
struct ResolvedReference {
  const std::string* id = nullptr;            // into the entry's references
  const FormulaPlanEntry* formula = nullptr;  // the referenced formula field, if any
  const model::FieldDef* field = nullptr;     // the table's field, if any
};

struct FormulaPlanEntry {
  std::string field_id;
  std::optional<JsonLookupPair> json_lookup;
  std::expected<FormulaExpr, FormulaFieldError> expression;
  std::set<std::string> references;
  bool in_cycle = false;
  std::vector<ResolvedReference> resolved;  // one per reference, in id order
};

// Field id -> the field ids its expression references.
using FormulaReferenceGraph = std::map<std::string, std::set<std::string>>;

// Move-only: entries point at one another and at the plan's fields.
class FormulaPlan {
 public:
  FormulaPlan() = default;
  FormulaPlan(FormulaPlan&&) = default;
  FormulaPlan& operator=(FormulaPlan&&) = default;
  FormulaPlan(const FormulaPlan&) = delete;
  FormulaPlan& operator=(const FormulaPlan&) = delete;

  std::span<const model::FieldDef> fields() const { return fields_; }
  const model::FieldDef* field(std::string_view id) const;
  const FormulaPlanEntry* entry(std::string_view field_id) const;
  const std::map<std::string, FormulaPlanEntry, std::less<>>& entries() const { return entries_; }

 private:
  friend FormulaPlan compile_table_formulas(std::span<const model::FieldDef> fields);
  std::vector<model::FieldDef> fields_;
  std::map<std::string, std::size_t, std::less<>> field_index_;
  std::map<std::string, FormulaPlanEntry, std::less<>> entries_;
};

// A parsed JSON document, or the failure to parse it.
using JsonDocument = std::optional<platform::json::Value>;

struct RowEvalState {
  std::map<std::string, FieldComputation, std::less<>> memo;
  std::uint64_t memo_bytes = kMemoInitialBytes;
  std::map<std::string, std::shared_ptr<const JsonDocument>, std::less<>> documents;
  std::uint64_t document_bytes = 0;
  std::uint64_t steps = 0;
};

FormulaPlan compile_table_formulas(std::span<const model::FieldDef> fields);

FieldComputation compute_formula_field(const FormulaPlan& plan, const FormulaRow& record, std::string_view field_id,
                                       RowEvalState& state);

// eval_formula_expr at depth 0, a NaN result read as blank.
FormulaEvalResult eval_formula_value(const FormulaExpr& expr, const FormulaRow& row);
FormulaEvalResult eval_formula_value(const FormulaExpr& expr, const FormulaRowView& row);

// Computes the table's formula fields (or those listed) under one state and
// writes each value, or the failed cell's text, into the record's cells.
void fill_formula_cells(const FormulaPlan& plan, FormulaRow& record,
                        const std::optional<std::vector<std::string>>& only = std::nullopt);

FieldComputation compute_field_value(std::span<const model::FieldDef> fields, const FormulaRow& record,
                                     std::string_view field_id);
FieldComputation compute_field_with_fresh_state(const FormulaPlan& plan, const FormulaRow& record,
                                                std::string_view field_id);

// The given ids plus every field their formulas read, directly or through
// other formula fields; sorted by bytes, without repeats.
std::vector<std::string> fields_with_formula_inputs(const FormulaPlan& plan, std::span<const std::string> ids);

// A select cell as formulas read it: a single-select cell as the Text of its
// choice's name, a multi-select cell as the Json array of its choices' names;
// ids without a choice are skipped and a cell left without names is blank.
FormulaValue select_cell_value(std::span<const model::SelectChoice> choices, bool multiple, const FormulaValue& cell);

// The stored value as formulas see it: select cells read as choice names.
std::optional<FormulaValue> stored_field_value(std::span<const model::FieldDef> fields, const FormulaRow& record,
                                               std::string_view field_id);

std::shared_ptr<const JsonDocument> cached_json_document(RowEvalState& state, std::string_view source_field_id,
                                                         const std::string& json_text);

// The cycle met when `field_id` references `references` within `graph`, as
// a path of field ids, or none. The cycle need not contain the field itself.
std::optional<std::vector<std::string>> find_formula_cycle(const std::string& field_id,
                                                           const std::set<std::string>& references,
                                                           const FormulaReferenceGraph& graph);

}  // namespace korvell::formula
