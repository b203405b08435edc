// The figures of a chart, key-figure or pie block: one aggregate spec over
// one table, answered by one SQL statement (metrics as SQL aggregates, groups
// and series as SQL expressions, time buckets in the workspace zone, array
// elements as separate groups), shaped for display. Reads only; the caller
// holds the store lock.
#pragma once

#include "contract/interface/aggregate_spec.hpp"
#include "query/aggregate/aggregate_rows.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/records/table_schema.hpp"

namespace korvell::storage {

Result<query::AggregateResult> run_interface_aggregate(WorkspaceStore& store, const contract::AggregateSpec& spec);

// The rows kinded but not shaped, for a spec and fields already rewritten.
Result<query::AggregateResult> execute_aggregate_query(WorkspaceStore& store, const contract::AggregateSpec& spec,
                                                       const std::vector<FieldDef>& fields);

}  // namespace korvell::storage
