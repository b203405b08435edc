#include "storage/tables/reads/export_plan.hpp"

#include <algorithm>
#include <set>

#include "contract/interface/filter_json.hpp"
#include "contract/interface/sort_json.hpp"
#include "model/display_format.hpp"
#include "query/aggregate/page_filter.hpp"
#include "query/aggregate/time_buckets.hpp"
#include "query/filter/field_value_sql.hpp"
#include "query/filter/filter_compiler.hpp"
#include "query/record_query_sql.hpp"
#include "storage/records/record_reading.hpp"
#include "storage/tables/reads/filtered_count.hpp"
#include "storage/tables/reads/interface_aggregate.hpp"
#include "storage/tables/views/active_view.hpp"
#include "storage/tables/views/interface_checks.hpp"

namespace korvell::storage {

using contract::MetricOperation;
using query::ExportColumn;

namespace {

Result<ExportRowPlan> counted_query(WorkspaceStore& store, const TableSchema& table, model::FilterSpec filter,
                                    model::SortSpec sort) {
  auto count = count_filtered_records(store, table.id, filter.root, table.fields);
  if (!count) return std::unexpected(count.error());
  // COUNT(*) is never negative; such an answer is a broken database, not an
  // export over the row limit (which "export rows" would tell the user).
  if (*count < 0) return storage_failed();
  return ExportRowPlan{ExportRowSource{ExportRowSource::Query{std::move(filter), std::move(sort)}}, *count};
}

std::optional<model::FilterGroup> non_empty(const std::optional<model::FilterSpec>& spec) {
  if (!spec) return std::nullopt;
  return spec->root;
}

}  // namespace

std::vector<ExportColumn> export_view_columns(const std::vector<FieldDef>& fields,
                                              const std::vector<ViewColumn>& layout) {
  std::vector<ExportColumn> out;
  if (layout.empty()) {
    for (const auto& f : fields) out.push_back(query::export_column_of_field(f));
    return out;
  }
  struct Placed {
    const FieldDef* field;
    std::int64_t order;
    bool visible;
  };
  std::vector<Placed> placed;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    Placed p{&fields[i], static_cast<std::int64_t>(i), true};
    for (const auto& column : layout) {
      if (column.field_id == fields[i].id) {
        p.order = column.position;
        p.visible = column.visible;
        break;
      }
    }
    placed.push_back(p);
  }
  std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
    if (a.order != b.order) return a.order < b.order;
    return a.field->id < b.field->id;
  });
  for (const auto& p : placed) {
    if (p.visible) out.push_back(query::export_column_of_field(*p.field));
  }
  if (out.empty()) {
    for (const auto& f : fields) out.push_back(query::export_column_of_field(f));
  }
  return out;
}

Result<std::vector<ExportColumn>> export_listed_columns(const std::vector<std::string>& field_ids,
                                                        const std::vector<FieldDef>& fields) {
  std::vector<ExportColumn> out;
  for (const auto& id : field_ids) {
    const FieldDef* f = find_table_field(fields, id);
    if (f == nullptr) return invalid_value("interface table field");
    out.push_back(query::export_column_of_field(*f));
  }
  return out;
}

Result<ExportRowPlan> plan_export_rows(WorkspaceStore& store, const TableSchema& table, const ExportScope& scope) {
  if (std::holds_alternative<ExportScope::AllRows>(scope.scope)) {
    auto count = table_record_count(store, table.id);
    if (!count) return std::unexpected(count.error());
    return ExportRowPlan{ExportRowSource{ExportRowSource::WholeTable{}}, static_cast<std::int64_t>(*count)};
  }
  if (std::holds_alternative<ExportScope::ViewRows>(scope.scope)) {
    auto view = load_active_view(store, table.id);
    if (!view) return std::unexpected(view.error());
    model::FilterSpec filter;
    model::SortSpec sort;
    // A stored filter or sort that does not read counts as absent.
    if (*view) {
      if (auto f = contract::filter_spec_from_json((*view)->filter_json)) filter = std::move(*f);
      if (auto s = contract::sort_spec_from_json((*view)->sort_json)) sort = std::move(*s);
    }
    return counted_query(store, table, std::move(filter), std::move(sort));
  }
  if (const auto* selected = std::get_if<ExportScope::SelectedRows>(&scope.scope)) {
    std::vector<std::string> ids;
    for (const auto& id : selected->record_ids) {
      if (!query::is_plain_identifier(id)) return invalid_value("record");
      if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    }
    const auto count = static_cast<std::int64_t>(ids.size());
    return ExportRowPlan{ExportRowSource{ExportRowSource::RecordIds{std::move(ids)}}, count};
  }
  if (const auto* block = std::get_if<ExportScope::InterfaceTable>(&scope.scope)) {
    if (block->source.table_id != table.id) return invalid_value("interface table source");
    if (auto ok = validate_table_block_source(block->source, table.fields); !ok) return std::unexpected(ok.error());
    if (auto ok = query::validate_filter(block->page_filter, table.fields); !ok) return std::unexpected(ok.error());
    std::optional<model::FilterGroup> filter;
    model::SortSpec sort;
    if (block->source.source_view_id) {
      auto view = load_table_view(store, table.id, block->source.source_view_id);
      if (!view) return std::unexpected(view.error());
      filter = view->first.root;
      sort = view->second;
    } else {
      filter = non_empty(block->source.filter);
      if (block->source.sort) sort = *block->source.sort;
    }
    auto combined = query::combine_filter_groups(filter, block->page_filter);
    return counted_query(store, table, model::FilterSpec{combined.value_or(model::FilterGroup{})}, std::move(sort));
  }
  return invalid_value("export scope");
}

Result<ChartExport> plan_chart_export(WorkspaceStore& store, const TableSchema& table,
                                      const contract::AggregateSpec& spec, const model::FilterGroup& page_filter) {
  if (spec.source.table_id != table.id) return invalid_value("export chart");
  if (auto ok = query::validate_filter(page_filter, table.fields); !ok) return std::unexpected(ok.error());
  auto result = run_interface_aggregate(store, query::block_query_with_page_filter(spec, page_filter));
  if (!result) return std::unexpected(result.error());

  ChartExport out;
  const auto key_column = [&](const std::string& field_id) {
    const FieldDef* f = find_table_field(table.fields, field_id);
    return ExportColumn{field_id, f ? f->key : "", f ? f->label : "", query::ExportColumnKind::Text};
  };
  if (spec.group_by) out.columns.push_back(key_column(spec.group_by->field_id));
  if (spec.series) out.columns.push_back(key_column(spec.series->field_id));
  std::vector<const model::NumberFormat*> formats;
  static const model::NumberFormat kDefaultFormat{};
  for (const auto& m : spec.metrics) {
    out.columns.push_back(ExportColumn{m.field_id.value_or(""), "", m.label, query::ExportColumnKind::Number});
    const model::NumberFormat* format = &kDefaultFormat;
    const bool numeric = m.operation == MetricOperation::Sum || m.operation == MetricOperation::Average ||
                         m.operation == MetricOperation::Min || m.operation == MetricOperation::Max ||
                         m.operation == MetricOperation::Median;
    if (numeric && m.field_id && !m.json_path) {
      const FieldDef* f = find_table_field(table.fields, *m.field_id);
      if (f != nullptr) {
        if (const auto* number = f->type.get_if<model::FieldType::Number>()) format = &number->format;
      }
    }
    formats.push_back(format);
  }
  ExportRowSource::TextRows rows;
  using K = query::AggregateRowKind;
  for (const auto& row : result->rows) {
    std::vector<std::string> texts;
    if (spec.group_by) {
      if (row.kind == K::OtherGroups || row.kind == K::OtherBoth) {
        texts.push_back("Other");
      } else if (!row.group_key) {
        texts.push_back("Empty");
      } else if (spec.group_by->time_bucket) {
        texts.push_back(query::time_bucket_label(*row.group_key, *spec.group_by->time_bucket));
      } else {
        texts.push_back(*row.group_key);
      }
    }
    if (spec.series) {
      if (row.kind == K::OtherSeries || row.kind == K::OtherBoth)
        texts.push_back("Other");
      else
        texts.push_back(row.series_key.value_or("Empty"));
    }
    for (std::size_t i = 0; i < row.values.size(); ++i) {
      texts.push_back(row.values[i] && i < formats.size() ? model::format_number_value(*formats[i], *row.values[i])
                                                          : "");
    }
    rows.rows.push_back(std::move(texts));
  }
  const auto count = static_cast<std::int64_t>(rows.rows.size());
  out.rows = ExportRowPlan{ExportRowSource{std::move(rows)}, count};
  return out;
}

}  // namespace korvell::storage
