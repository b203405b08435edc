// The graph questions of enrichment columns: which columns one reads
// (directly, or through formula columns), the order in which the columns of
// a run must go so that each runs after those it reads, which enrichment
// columns lie upstream of one, and which stored columns stand behind the
// inputs it requires. Works on the table definition the caller passes.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formula/compute/formula_plan.hpp"
#include "model/field_def.hpp"
#include "model/model_error.hpp"

namespace korvell::formula {

// What an enrichment column's configuration reads, as the caller extracts it
// from the configuration.
struct EnrichmentReads {
  // The fields its input bindings read, bindings in key order: a template's
  // field references, the field of a JSON-path binding.
  std::vector<std::string> binding_fields;
  // For each binding in key order, the fields it requires: a template's
  // references marked required ("!"), any other binding's fields.
  std::vector<std::string> required_binding_fields;
  // The columns of the custom HTTP request bindings that read a column.
  std::vector<std::string> request_fields;
  std::optional<std::string> run_condition;
};

// The reads of an Enrichment field; none for any other field (which is how
// these operations tell enrichment columns from the others).
using EnrichmentReadsFn = std::function<std::optional<EnrichmentReads>(const model::FieldDef&)>;

// The reads of an Enrichment field's stored configuration; none for any other
// field. The default reader of the operations below.
std::optional<EnrichmentReads> enrichment_reads(const model::FieldDef& field);

struct DependencyNode {
  std::string field_id;
  std::vector<std::string> depends_on;  // ascending bytes
  bool operator==(const DependencyNode&) const = default;
};

// Sorted by bytes, the field's own id removed.
std::vector<std::string> enrichment_field_inputs(std::span<const model::FieldDef> fields, std::string_view field_id,
                                                 const EnrichmentReadsFn& reads = enrichment_reads);

// Run order, ties broken by table position; "run dependency cycle" when the
// columns read one another.
model::ModelResult<std::vector<DependencyNode>> order_dependencies(std::span<const model::FieldDef> fields,
                                                                   std::span<const std::string> run_ids,
                                                                   const EnrichmentReadsFn& reads = enrichment_reads);

// The enrichment columns upstream of a field, the field itself included;
// ascending bytes.
std::vector<std::string> upstream_enrichment_fields(std::span<const model::FieldDef> fields, std::string_view field_id,
                                                    const EnrichmentReadsFn& reads = enrichment_reads);

// The stored fields behind the inputs the field requires, possibly repeated.
std::vector<std::string> required_input_source_fields(const model::FieldDef& field, const FormulaPlan& plan,
                                                      const EnrichmentReadsFn& reads = enrichment_reads);

}  // namespace korvell::formula
