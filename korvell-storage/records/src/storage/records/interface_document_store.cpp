#include "storage/records/interface_document_store.hpp"

#include <array>

#include "contract/interface/filter_json.hpp"
#include "contract/interface/json_depth.hpp"
#include "contract/interface/name_choice.hpp"
#include "contract/interface/sort_json.hpp"
#include "platform/json/refusals.hpp"
#include "platform/json/write.hpp"

namespace korvell::storage::json_forms {

using contract::choice_reader;
using contract::filter_spec_from_value;
using contract::names_of;
using contract::sort_spec_from_value;

namespace json = platform::json;
using namespace contract;

namespace {

const auto kPageTypes = names_of<PageType, 2>(page_type_name);
const auto kTimeBuckets = names_of<TimeBucket, 5>(time_bucket_name);
const auto kOperations = names_of<MetricOperation, 9>(metric_operation_name);
const auto kOperators = names_of<BinaryOperator, 4>(binary_operator_name);
const auto kOrderBy = names_of<AggregateOrderBy, 2>(aggregate_order_by_name);
const auto kChartKinds = names_of<ChartKind, 5>(chart_kind_name);
const auto kColorStyles = names_of<ColorStyle, 5>(color_style_name);
const auto kAxes = names_of<SeriesAxis, 2>(series_axis_name);
const auto kDirections = names_of<model::SortDirection, 2>(model::sort_direction_name);

template <typename T>
std::expected<T, json::Error> finish(std::expected<void, json::Error> done, T value) {
  if (!done) return std::unexpected(std::move(done.error()));
  return value;
}

auto optional_filter = [](const json::Value& v, const json::ReadContext& c) { return filter_spec_from_value(v, c); };

std::expected<BlockLayout, json::Error> read_layout(const json::Value& value, const json::ReadContext& context) {
  BlockLayout layout;
  auto done = json::StructReader(value, "struct BlockLayout", context)
                  .required("column", layout.column)
                  .required("row", layout.row)
                  .required("width", layout.width)
                  .defaulted("height", layout.height)
                  .defaulted({"new_row", "newRow"}, layout.new_row)
                  .deny_unknown()
                  .read();
  return finish(std::move(done), layout);
}

std::expected<AggregateExpression, json::Error> read_expression(const json::Value& value,
                                                                const json::ReadContext& context) {
  auto tagged = json::read_tagged(value, "kind", {"number", "aggregate", "binary"},
                                  "internally tagged enum AggregateExpression", context);
  if (!tagged) return std::unexpected(std::move(tagged.error()));
  const auto& body = tagged->body;
  const auto& c = tagged->context;
  if (tagged->variant == 0) {
    NumberExpression number;
    auto done = json::StructReader(body, "struct variant AggregateExpression::Number", c)
                    .required("value", number.value)
                    .deny_unknown()
                    .read();
    if (!done) return std::unexpected(std::move(done.error()));
    return AggregateExpression{number};
  }
  if (tagged->variant == 1) {
    AggregateLeaf leaf;
    auto done = json::StructReader(body, "struct variant AggregateExpression::Aggregate", c)
                    .required("operation", leaf.operation, choice_reader<MetricOperation>(kOperations))
                    .optional({"field_id", "fieldId"}, leaf.field_id)
                    .optional({"json_path", "jsonPath"}, leaf.json_path)
                    .deny_unknown()
                    .read();
    if (!done) return std::unexpected(std::move(done.error()));
    return AggregateExpression{leaf};
  }
  BinaryOperator op = BinaryOperator::Add;
  std::optional<AggregateExpression> left;
  std::optional<AggregateExpression> right;
  auto done = json::StructReader(body, "struct variant AggregateExpression::Binary", c)
                  .required("operator", op, choice_reader<BinaryOperator>(kOperators))
                  .required("left", left, read_expression)
                  .required("right", right, read_expression)
                  .deny_unknown()
                  .read();
  if (!done) return std::unexpected(std::move(done.error()));
  return AggregateExpression{BinaryExpression{op, model::Indirect<AggregateExpression>(std::move(*left)),
                                              model::Indirect<AggregateExpression>(std::move(*right))}};
}

std::expected<Metric, json::Error> read_metric(const json::Value& value, const json::ReadContext& context) {
  Metric metric;
  auto done = json::StructReader(value, "struct Metric", context)
                  .required("operation", metric.operation, choice_reader<MetricOperation>(kOperations))
                  .optional({"field_id", "fieldId"}, metric.field_id)
                  .optional({"json_path", "jsonPath"}, metric.json_path)
                  .required("label", metric.label)
                  .optional("expression", metric.expression, read_expression)
                  .deny_unknown()
                  .read();
  return finish(std::move(done), std::move(metric));
}

std::expected<AggregateSpec, json::Error> read_aggregate(const json::Value& value, const json::ReadContext& context) {
  AggregateSpec spec;
  auto read_source = [](const json::Value& v,
                        const json::ReadContext& c) -> std::expected<AggregateSource, json::Error> {
    auto tagged = json::read_tagged(v, "kind", {"table"}, "internally tagged enum AggregateSource", c);
    if (!tagged) return std::unexpected(std::move(tagged.error()));
    AggregateSource source;
    auto done = json::StructReader(tagged->body, "struct variant AggregateSource::Table", tagged->context)
                    .required({"table_id", "tableId"}, source.table_id)
                    .deny_unknown()
                    .read();
    return finish(std::move(done), std::move(source));
  };
  auto read_group = [](const json::Value& v, const json::ReadContext& c) -> std::expected<GroupBy, json::Error> {
    GroupBy group;
    auto done = json::StructReader(v, "struct GroupBy", c)
                    .required({"field_id", "fieldId"}, group.field_id)
                    .optional({"json_path", "jsonPath"}, group.json_path)
                    .optional({"time_bucket", "timeBucket"}, group.time_bucket, choice_reader<TimeBucket>(kTimeBuckets))
                    .defaulted({"found_by", "foundBy"}, group.found_by)
                    .deny_unknown()
                    .read();
    return finish(std::move(done), std::move(group));
  };
  auto read_series = [](const json::Value& v,
                        const json::ReadContext& c) -> std::expected<AggregateSeries, json::Error> {
    AggregateSeries series;
    auto done = json::StructReader(v, "struct AggregateSeries", c)
                    .required({"field_id", "fieldId"}, series.field_id)
                    .optional({"json_path", "jsonPath"}, series.json_path)
                    .optional("limit", series.limit)
                    .deny_unknown()
                    .read();
    return finish(std::move(done), std::move(series));
  };
  auto read_order = [](const json::Value& v, const json::ReadContext& c) -> std::expected<AggregateOrder, json::Error> {
    AggregateOrder order;
    auto done = json::StructReader(v, "struct AggregateOrder", c)
                    .required("by", order.by, choice_reader<AggregateOrderBy>(kOrderBy))
                    .required("direction", order.direction, choice_reader<model::SortDirection>(kDirections))
                    .optional({"metric_index", "metricIndex"}, order.metric_index)
                    .deny_unknown()
                    .read();
    return finish(std::move(done), order);
  };
  auto done = json::StructReader(value, "struct AggregateSpec", context)
                  .required("source", spec.source, read_source)
                  .optional({"group_by", "groupBy"}, spec.group_by, read_group)
                  .required("metrics", spec.metrics,
                            [](const json::Value& v, const json::ReadContext& c) {
                              return json::read_array<Metric>(v, c, read_metric);
                            })
                  .optional("filter", spec.filter, optional_filter)
                  .optional("series", spec.series, read_series)
                  .optional("order", spec.order, read_order)
                  .required("limit", spec.limit)
                  .deny_unknown()
                  .read();
  return finish(std::move(done), std::move(spec));
}

std::expected<ValueFormat, json::Error> read_value_format(const json::Value& value, const json::ReadContext& context) {
  auto tagged = json::read_tagged(value, "style", {"number", "percent", "currency", "duration_ms"},
                                  "internally tagged enum ValueFormat", context);
  if (!tagged) return std::unexpected(std::move(tagged.error()));
  const auto& body = tagged->body;
  const auto& c = tagged->context;
  switch (tagged->variant) {
    case 0: {
      NumberValueFormat f;
      auto done = json::StructReader(body, "struct variant ValueFormat::Number", c)
                      .optional("precision", f.precision)
                      .deny_unknown()
                      .read();
      return finish<ValueFormat>(std::move(done), f);
    }
    case 1: {
      PercentValueFormat f;
      auto done = json::StructReader(body, "struct variant ValueFormat::Percent", c)
                      .optional("precision", f.precision)
                      .deny_unknown()
                      .read();
      return finish<ValueFormat>(std::move(done), f);
    }
    case 2: {
      CurrencyValueFormat f;
      auto done = json::StructReader(body, "struct variant ValueFormat::Currency", c)
                      .required("currency", f.currency)
                      .optional("precision", f.precision)
                      .deny_unknown()
                      .read();
      return finish<ValueFormat>(std::move(done), std::move(f));
    }
    default: {
      auto done = json::StructReader(body, "struct variant ValueFormat::DurationMs", c).deny_unknown().read();
      return finish<ValueFormat>(std::move(done), DurationMsValueFormat{});
    }
  }
}

std::expected<BlockDisplay, json::Error> read_display(const json::Value& value, const json::ReadContext& context) {
  BlockDisplay display;
  auto read_series = [](const json::Value& v, const json::ReadContext& c) -> std::expected<BlockSeries, json::Error> {
    BlockSeries series;
    auto done = json::StructReader(v, "struct BlockSeries", c)
                    .required("label", series.label)
                    .required("format", series.format, read_value_format)
                    .optional({"palette_slot", "paletteSlot"}, series.palette_slot)
                    .optional("axis", series.axis, choice_reader<SeriesAxis>(kAxes))
                    .deny_unknown()
                    .read();
    return finish(std::move(done), std::move(series));
  };
  auto done =
      json::StructReader(value, "struct BlockDisplay", context)
          .required({"chart_kind", "chartKind"}, display.chart_kind, choice_reader<ChartKind>(kChartKinds))
          .optional("title", display.title)
          .optional({"group_label", "groupLabel"}, display.group_label)
          .defaulted("series", display.series,
                     [read_series](const json::Value& v, const json::ReadContext& c) {
                       return json::read_array<BlockSeries>(v, c, read_series);
                     })
          .optional({"hide_legend", "hideLegend"}, display.hide_legend)
          .defaulted({"color_style", "colorStyle"}, display.color_style, choice_reader<ColorStyle>(kColorStyles))
          .deny_unknown()
          .read();
  return finish(std::move(done), std::move(display));
}

std::expected<TableBlockSource, json::Error> read_table_source(const json::Value& value,
                                                               const json::ReadContext& context) {
  TableBlockSource source;
  auto done = json::StructReader(value, "struct TableBlockSource", context)
                  .required({"table_id", "tableId"}, source.table_id)
                  .optional({"source_view_id", "sourceViewId"}, source.source_view_id)
                  .required({"field_ids", "fieldIds"}, source.field_ids)
                  .optional("filter", source.filter, optional_filter)
                  .optional("sort", source.sort,
                            [](const json::Value& v, const json::ReadContext& c) { return sort_spec_from_value(v, c); })
                  .required({"page_size", "pageSize"}, source.page_size)
                  .deny_unknown()
                  .read();
  return finish(std::move(done), std::move(source));
}

std::expected<InterfaceBlockContent, json::Error> read_content(const json::Value& value,
                                                               const json::ReadContext& context) {
  auto tagged = json::read_tagged(value, "kind", {"chart", "section", "text", "filter_control", "table"},
                                  "internally tagged enum InterfaceBlockContent", context);
  if (!tagged) return std::unexpected(std::move(tagged.error()));
  const auto& body = tagged->body;
  const auto& c = tagged->context;
  switch (tagged->variant) {
    case 0: {
      ChartContent chart;
      auto done = json::StructReader(body, "struct variant InterfaceBlockContent::Chart", c)
                      .required("query", chart.query, read_aggregate)
                      .optional("display", chart.display, read_display)
                      .deny_unknown()
                      .read();
      return finish<InterfaceBlockContent>(std::move(done), std::move(chart));
    }
    case 1: {
      SectionContent section;
      auto done = json::StructReader(body, "struct variant InterfaceBlockContent::Section", c)
                      .optional("description", section.description)
                      .optional("filter", section.filter, optional_filter)
                      .deny_unknown()
                      .read();
      return finish<InterfaceBlockContent>(std::move(done), std::move(section));
    }
    case 2: {
      TextContent text;
      auto done = json::StructReader(body, "struct variant InterfaceBlockContent::Text", c)
                      .required("text", text.text)
                      .deny_unknown()
                      .read();
      return finish<InterfaceBlockContent>(std::move(done), std::move(text));
    }
    case 3: {
      FilterControlContent control;
      std::optional<model::FilterSpec> filter;
      auto done = json::StructReader(body, "struct variant InterfaceBlockContent::FilterControl", c)
                      .required("bindings", control.bindings,
                                [](const json::Value& v, const json::ReadContext& rc) {
                                  return json::read_array<FilterBinding>(
                                      v, rc,
                                      [](const json::Value& b,
                                         const json::ReadContext& bc) -> std::expected<FilterBinding, json::Error> {
                                        FilterBinding binding;
                                        auto read = json::StructReader(b, "struct FilterBinding", bc)
                                                        .required({"block_id", "blockId"}, binding.block_id)
                                                        .required({"table_id", "tableId"}, binding.table_id)
                                                        .deny_unknown()
                                                        .read();
                                        return finish(std::move(read), std::move(binding));
                                      });
                                })
                      .optional("filter", filter, optional_filter)
                      .deny_unknown()
                      .read();
      if (filter) control.filter = std::move(*filter);
      return finish<InterfaceBlockContent>(std::move(done), std::move(control));
    }
    default: {
      TableContent table;
      auto done = json::StructReader(body, "struct variant InterfaceBlockContent::Table", c)
                      .required("source", table.source, read_table_source)
                      .deny_unknown()
                      .read();
      return finish<InterfaceBlockContent>(std::move(done), std::move(table));
    }
  }
}

// The envelope members, each with its alias; a name or alias given twice is
// a repeat.
enum Envelope : std::size_t { kId, kTitle, kPosition, kLayout, kUsePageFilter, kSectionId, kEnvelopeCount };
constexpr std::array<std::array<std::string_view, 2>, kEnvelopeCount> kEnvelopeNames = {{
    {"id", ""},
    {"title", ""},
    {"position", ""},
    {"layout", ""},
    {"use_page_filter", "usePageFilter"},
    {"section_id", "sectionId"},
}};

std::optional<std::size_t> envelope_member(std::string_view name) {
  for (std::size_t i = 0; i < kEnvelopeNames.size(); ++i) {
    if (name == kEnvelopeNames[i][0] || (!kEnvelopeNames[i][1].empty() && name == kEnvelopeNames[i][1])) return i;
  }
  return std::nullopt;
}

std::expected<InterfacePage, json::Error> read_page(const json::Value& value, const json::ReadContext& context) {
  InterfacePage page;
  auto done = json::StructReader(value, "struct InterfacePage", context)
                  .required("id", page.id)
                  .required("name", page.name)
                  .required({"page_type", "pageType"}, page.page_type, choice_reader<PageType>(kPageTypes))
                  .required("position", page.position)
                  .optional({"source_table_id", "sourceTableId"}, page.source_table_id)
                  .optional({"source_view_id", "sourceViewId"}, page.source_view_id)
                  .optional("filter", page.filter, optional_filter)
                  .required("blocks", page.blocks,
                            [](const json::Value& v, const json::ReadContext& c) {
                              return json::read_array<InterfaceBlock>(v, c, interface_block_from_value);
                            })
                  .deny_unknown()
                  .read();
  return finish(std::move(done), std::move(page));
}

}  // namespace

std::expected<InterfaceBlock, json::Error> interface_block_from_value(const json::Value& raw,
                                                                      const json::ReadContext& context) {
  // A member written twice under one name keeps its later value.
  const json::Value value = json::last_members_kept(raw);
  const json::Position at = context.place_of(raw);
  if (!within_json_depth_limit(value, 0) || json::write(value).size() > kMaxInterfaceBlockBytes) {
    return std::unexpected(json::Error{std::string(kBlockExceedsBounds), at});
  }
  const json::Object* object = value.if_object();
  if (object == nullptr) return std::unexpected(json::Error{std::string(kBlockNotObject), at});

  std::array<const json::Value*, kEnvelopeCount> envelope{};
  json::Object rest;
  for (const auto& [name, member] : *object) {
    const auto index = envelope_member(name);
    if (!index) {
      rest.append(name, member);
      continue;
    }
    if (envelope[*index] != nullptr) return std::unexpected(json::duplicate_field(kEnvelopeNames[*index][0], at));
    envelope[*index] = &member;
  }
  for (std::size_t required : {kId, kTitle, kPosition}) {
    if (envelope[required] == nullptr) return std::unexpected(json::missing_field(kEnvelopeNames[required][0], at));
  }
  InterfaceBlock block;
  auto id = json::read_string(*envelope[kId], context);
  if (!id) return std::unexpected(std::move(id.error()));
  auto title = json::read_string(*envelope[kTitle], context);
  if (!title) return std::unexpected(std::move(title.error()));
  auto position = json::read_i64(*envelope[kPosition], context);
  if (!position) return std::unexpected(std::move(position.error()));
  block.id = std::move(*id);
  block.title = std::move(*title);
  block.position = *position;

  // The envelope's held members: null or well formed, else the block is kept
  // as it stands.
  const json::ReadContext held{.source = json::Source::Document};
  bool readable = true;
  if (const auto* layout = envelope[kLayout]; layout != nullptr && !layout->is_null()) {
    auto read = read_layout(*layout, held);
    if (read) {
      block.layout = *read;
    } else {
      readable = false;
    }
  }
  if (const auto* flag = envelope[kUsePageFilter]; flag != nullptr && !flag->is_null()) {
    if (flag->is_bool()) {
      block.use_page_filter = flag->as_bool();
    } else {
      readable = false;
    }
  }
  if (const auto* section = envelope[kSectionId]; section != nullptr && !section->is_null()) {
    if (section->is_string()) {
      block.section_id = section->as_string();
    } else {
      readable = false;
    }
  }
  if (!rest.contains("kind")) rest.append("kind", "chart");
  auto content = readable ? read_content(json::Value(std::move(rest)), held)
                          : std::expected<InterfaceBlockContent, json::Error>(std::unexpected(json::Error{}));
  if (content && readable) {
    block.content = std::move(*content);
  } else {
    block.content = UnsupportedContent{value};
  }
  return block;
}

std::expected<Interface, json::Error> interface_from_value(const json::Value& value, const json::ReadContext& context) {
  Interface document;
  auto done = json::StructReader(value, "struct Interface", context)
                  .required("id", document.id)
                  .required({"workspace_id", "workspaceId"}, document.workspace_id)
                  .optional({"table_id", "tableId"}, document.table_id)
                  .optional({"container_id", "containerId"}, document.container_id)
                  .required("name", document.name)
                  .required("pages", document.pages,
                            [](const json::Value& v, const json::ReadContext& c) {
                              return json::read_array<InterfacePage>(v, c, read_page);
                            })
                  .deny_unknown()
                  .read();
  return finish(std::move(done), std::move(document));
}

std::expected<Interface, json::Error> interface_from_json(std::string_view text) {
  return json::read_text(text,
                         [](const json::Value& v, const json::ReadContext& c) { return interface_from_value(v, c); });
}

}  // namespace korvell::storage::json_forms
