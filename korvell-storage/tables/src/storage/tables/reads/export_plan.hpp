// What an export covers, resolved to its columns, where its rows come from
// and how many there are. The export preview and the export itself use the
// same plan.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "contract/interface/aggregate_spec.hpp"
#include "contract/interface/interface_document.hpp"
#include "model/filter_spec.hpp"
#include "model/sort_spec.hpp"
#include "query/export/export_text.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/records/table_schema.hpp"
#include "storage/tables/views/view_columns.hpp"

namespace korvell::storage {

struct ExportScope {
  struct AllRows {};
  struct ViewRows {};
  struct SelectedRows {
    std::vector<std::string> record_ids;
  };
  struct InterfaceTable {
    contract::TableBlockSource source;
    model::FilterGroup page_filter;
  };
  struct Chart {
    contract::AggregateSpec spec;
    model::FilterGroup page_filter;
  };
  std::variant<AllRows, ViewRows, SelectedRows, InterfaceTable, Chart> scope;
};

struct ExportRowSource {
  struct WholeTable {};
  struct Query {
    model::FilterSpec filter;
    model::SortSpec sort;
  };
  struct RecordIds {
    std::vector<std::string> ids;
  };
  struct TextRows {
    std::vector<std::vector<std::string>> rows;
  };
  std::variant<WholeTable, Query, RecordIds, TextRows> source;
};

struct ExportRowPlan {
  ExportRowSource source;
  std::int64_t count = 0;
};

std::vector<query::ExportColumn> export_view_columns(const std::vector<FieldDef>& fields,
                                                     const std::vector<ViewColumn>& layout);
Result<std::vector<query::ExportColumn>> export_listed_columns(const std::vector<std::string>& field_ids,
                                                               const std::vector<FieldDef>& fields);
// A negative count from the counting query is StorageFailed.
Result<ExportRowPlan> plan_export_rows(WorkspaceStore& store, const TableSchema& table, const ExportScope& scope);

struct ChartExport {
  std::vector<query::ExportColumn> columns;
  ExportRowPlan rows;  // TextRows
};
Result<ChartExport> plan_chart_export(WorkspaceStore& store, const TableSchema& table,
                                      const contract::AggregateSpec& spec, const model::FilterGroup& page_filter);

}  // namespace korvell::storage
