#include "storage/tables/views/interface_checks.hpp"

#include <set>

#include "contract/interface/document_writer.hpp"
#include "model/identifier.hpp"
#include "model/unicode_text.hpp"
#include "platform/unicode/properties.hpp"
#include "platform/unicode/text_length.hpp"
#include "platform/unicode/utf8.hpp"
#include "query/aggregate/aggregate_checks.hpp"
#include "query/filter/filter_compiler.hpp"
#include "query/record_query_sql.hpp"
#include "storage/database/ids.hpp"
#include "storage/database/workspace_store.hpp"
#include "storage/history/sync/workspace_rows.hpp"
#include "storage/records/interface_document_store.hpp"
#include "storage/tables/table_in_workspace.hpp"
#include "storage/tables/views/active_view.hpp"
#include "storage/tables/views/table_version_merge.hpp"

namespace korvell::storage {

namespace json = platform::json;

namespace {

constexpr std::size_t kMaxBlockFieldIds = 256;
constexpr std::uint32_t kMaxBlockPageSize = 200;

const contract::InterfaceBlock* find_block(const std::vector<contract::InterfaceBlock>& blocks, std::string_view id) {
  for (const auto& block : blocks) {
    if (block.id == id) return &block;
  }
  return nullptr;
}

Result<void> check_layout(const contract::BlockLayout& layout) {
  if (layout.column < 1 || layout.row < 1 || layout.width < 1 || layout.width > 12 || layout.height < 1 ||
      layout.height > 8) {
    return invalid_value("block layout");
  }
  return {};
}

Result<void> check_filter(const model::FilterSpec& filter, const std::vector<FieldDef>& fields) {
  return query::validate_filter(filter.root, fields);
}

// The stored object of an unsupported block without the members a move,
// resize, retitle or renumbering may change.
std::optional<json::Object> comparable_object(const contract::UnsupportedContent& content) {
  const json::Object* object = content.preserved.if_object();
  if (object == nullptr) return std::nullopt;
  json::Object copy = *object;
  copy.erase("id");
  copy.erase("title");
  copy.erase("position");
  return copy;
}

bool layout_reads(const json::Object& object) {
  const json::Value* layout = object.find("layout");
  if (layout == nullptr) return true;
  auto block = json::Value(json::Object{{"id", json::Value("b")},
                                        {"title", json::Value("t")},
                                        {"position", json::Value(0)},
                                        {"kind", json::Value("text")},
                                        {"text", json::Value("")},
                                        {"layout", *layout}});
  auto read = json_forms::interface_block_from_value(block);
  return read && !std::holds_alternative<contract::UnsupportedContent>(read->content);
}

bool unchanged_unsupported(const contract::InterfaceBlock& block, const std::string& page_id,
                           const std::optional<contract::Interface>& previous) {
  if (!previous) return false;
  for (const auto& page : previous->pages) {
    if (page.id != page_id) continue;
    const contract::InterfaceBlock* old = find_block(page.blocks, block.id);
    if (old == nullptr) return false;
    const auto* old_content = std::get_if<contract::UnsupportedContent>(&old->content);
    const auto* new_content = std::get_if<contract::UnsupportedContent>(&block.content);
    if (old_content == nullptr || new_content == nullptr) return false;
    auto a = comparable_object(*new_content);
    auto b = comparable_object(*old_content);
    if (!a || !b) return false;
    if (layout_reads(*a) && layout_reads(*b)) {
      a->erase("layout");
      b->erase("layout");
    }
    return json_values_equal(json::Value(std::move(*a)), json::Value(std::move(*b)));
  }
  return false;
}

Result<void> check_value_format(const contract::ValueFormat& format) {
  auto precision_ok = [](const std::optional<std::uint8_t>& p) { return !p || *p <= 20; };
  if (const auto* number = std::get_if<contract::NumberValueFormat>(&format)) {
    if (!precision_ok(number->precision)) return invalid_value("format precision");
  } else if (const auto* percent = std::get_if<contract::PercentValueFormat>(&format)) {
    if (!precision_ok(percent->precision)) return invalid_value("format precision");
  } else if (const auto* currency = std::get_if<contract::CurrencyValueFormat>(&format)) {
    bool code = currency->currency.size() == 3 && std::all_of(currency->currency.begin(), currency->currency.end(),
                                                              [](char c) { return c >= 'A' && c <= 'Z'; });
    if (!code) return invalid_value("format currency");
    if (!precision_ok(currency->precision)) return invalid_value("format precision");
  }
  return {};
}

}  // namespace

std::optional<std::string> block_table_id(const contract::InterfaceBlock& block) {
  if (const auto* chart = std::get_if<contract::ChartContent>(&block.content)) return chart->query.source.table_id;
  if (const auto* table = std::get_if<contract::TableContent>(&block.content)) return table->source.table_id;
  return std::nullopt;
}

Result<const std::vector<FieldDef>*> block_table_fields(InterfaceCheckContext& context, std::string_view table_id) {
  if (auto it = context.table_fields.find(table_id); it != context.table_fields.end()) return &it->second;
  auto table = load_workspace_table(context.store, context.workspace_id, table_id);
  if (!table) return std::unexpected(table.error());
  auto [it, inserted] = context.table_fields.emplace(std::string(table_id), std::move(table->fields));
  return &it->second;
}

Result<void> check_interface_name(std::string_view text) {
  if (is_blank(text) || platform::unicode::char_count(text) > kMaxInterfaceNameChars)
    return invalid_value("interface name");
  for (const auto& scalar : platform::unicode::Utf8Scalars(text)) {
    if (platform::unicode::is_control(scalar.value)) return invalid_value("interface name");
  }
  return {};
}

Result<void> validate_chart_series(const contract::BlockDisplay& display, const contract::ChartContent& chart) {
  if (display.title) {
    if (auto ok = check_interface_name(*display.title); !ok) return ok;
  }
  if (display.series.empty() || display.series.size() > 8) return invalid_value("chart series");
  std::set<std::string_view> labels;
  for (const auto& series : display.series) {
    if (!labels.insert(series.label).second) return invalid_value("series label");
    if (series.palette_slot && *series.palette_slot > 4) return invalid_value("series palette slot");
    if (auto ok = check_value_format(series.format); !ok) return ok;
  }
  if (display.chart_kind == contract::ChartKind::Kpi) {
    if (chart.query.metrics.size() != 1) return invalid_value("kpi metrics");
    if (chart.query.group_by || chart.query.series) return invalid_value("kpi grouping");
    if (display.series.size() != 1) return invalid_value("chart series");
  } else if (display.series.size() != chart.query.metrics.size()) {
    return invalid_value("chart series");
  }
  return {};
}

Result<void> validate_table_block_source(const contract::TableBlockSource& source,
                                         const std::vector<FieldDef>& fields) {
  if (!model::is_valid_identifier(source.table_id)) return invalid_value("table");
  if (source.page_size < 1 || source.page_size > kMaxBlockPageSize || source.field_ids.size() > kMaxBlockFieldIds) {
    return invalid_value("interface table source");
  }
  if (source.source_view_id) {
    if (!model::is_valid_identifier(*source.source_view_id)) return invalid_value("interface source view");
    if (source.field_ids.empty() || source.filter || source.sort) return invalid_value("interface table source");
  }
  std::set<std::string_view> seen;
  for (const auto& id : source.field_ids) {
    if (!seen.insert(id).second || find_table_field(fields, id) == nullptr)
      return invalid_value("interface table field");
  }
  if (source.filter) {
    if (auto ok = check_filter(*source.filter, fields); !ok) return ok;
  }
  if (source.sort) {
    if (auto ok = query::validate_sort_keys(source.sort->keys, fields); !ok) return ok;
  }
  return {};
}

Result<void> validate_block_content(const contract::InterfaceBlock& block, InterfaceCheckContext& context) {
  if (const auto* chart = std::get_if<contract::ChartContent>(&block.content)) {
    auto fields = block_table_fields(context, chart->query.source.table_id);
    if (!fields) return std::unexpected(fields.error());
    if (auto ok = query::validate_aggregate_spec(chart->query, **fields); !ok) return ok;
    if (chart->display) return validate_chart_series(*chart->display, *chart);
    return {};
  }
  if (const auto* table = std::get_if<contract::TableContent>(&block.content)) {
    auto fields = block_table_fields(context, table->source.table_id);
    if (!fields) return std::unexpected(fields.error());
    if (auto ok = validate_table_block_source(table->source, **fields); !ok) return ok;
    if (!table->source.source_view_id) return {};
    auto view = load_table_view(context.store, table->source.table_id, *table->source.source_view_id);
    if (!view) return invalid_value("interface source view");
    if (!check_filter(view->first, **fields) || !query::validate_sort_keys(view->second.keys, **fields)) {
      return invalid_value("interface source view query");
    }
    return {};
  }
  if (const auto* text = std::get_if<contract::TextContent>(&block.content)) {
    if (text->text.size() > kMaxTextBlockBytes || text->text.find('\0') != std::string::npos) {
      return invalid_value("interface text");
    }
    return {};
  }
  if (const auto* control = std::get_if<contract::FilterControlContent>(&block.content)) {
    if (control->bindings.empty() || control->bindings.size() > query::kMaxPageBlocks) {
      return invalid_value("interface filter binding");
    }
    std::set<std::string_view> bound;
    for (const auto& binding : control->bindings) {
      if (!model::is_valid_identifier(binding.block_id)) return invalid_value("interface filter binding");
      if (!model::is_valid_identifier(binding.table_id)) return invalid_value("table");
      if (!bound.insert(binding.block_id).second) return invalid_value("interface filter binding");
      auto fields = block_table_fields(context, binding.table_id);
      if (!fields) return std::unexpected(fields.error());
      if (auto ok = check_filter(control->filter, **fields); !ok) return ok;
    }
    return {};
  }
  if (const auto* section = std::get_if<contract::SectionContent>(&block.content)) {
    if (section->description && (platform::unicode::char_count(*section->description) > kMaxSectionDescriptionChars ||
                                 section->description->find('\0') != std::string::npos)) {
      return invalid_value("interface section");
    }
    return {};
  }
  return invalid_value("unsupported interface block");
}

Result<void> validate_filter_control_targets(const contract::InterfaceBlock& block,
                                             const std::vector<contract::InterfaceBlock>& page_blocks) {
  const auto* control = std::get_if<contract::FilterControlContent>(&block.content);
  if (control == nullptr) return {};
  for (const auto& binding : control->bindings) {
    const contract::InterfaceBlock* target = find_block(page_blocks, binding.block_id);
    auto table = target != nullptr ? block_table_id(*target) : std::nullopt;
    if (!table || *table != binding.table_id) return invalid_value("interface filter binding");
  }
  return {};
}

Result<void> validate_block_section(const contract::InterfaceBlock& block,
                                    const std::vector<contract::InterfaceBlock>& page_blocks,
                                    InterfaceCheckContext& context) {
  if (!block.section_id) return {};
  const contract::InterfaceBlock* section_block = find_block(page_blocks, *block.section_id);
  const auto* section =
      section_block != nullptr ? std::get_if<contract::SectionContent>(&section_block->content) : nullptr;
  if (section == nullptr || std::holds_alternative<contract::SectionContent>(block.content)) {
    return invalid_value("interface section");
  }
  auto table = block_table_id(block);
  if (!table || !section->filter) return {};
  auto fields = block_table_fields(context, *table);
  if (!fields) return std::unexpected(fields.error());
  return check_filter(*section->filter, **fields);
}

Result<void> validate_interface_document(const contract::Interface& document,
                                         const std::optional<contract::Interface>& previous,
                                         InterfaceCheckContext& context) {
  if (!model::is_valid_identifier(document.id)) return invalid_value("interface");
  if (!is_cloud_identifier(document.workspace_id)) return invalid_value("workspace");
  if (document.table_id && !model::is_valid_identifier(*document.table_id)) return invalid_value("table");
  if (document.container_id && !model::is_valid_identifier(*document.container_id)) return invalid_value("container");
  if (auto ok = check_interface_name(document.name); !ok) return ok;
  if (document.pages.size() > query::kMaxInterfacePages) return invalid_value("interface pages");
  std::set<std::string_view> page_ids;
  for (const auto& page : document.pages) {
    if (!model::is_valid_identifier(page.id)) return invalid_value("interface page");
    if (page.position < 0) return invalid_value("interface position");
    if (auto ok = check_interface_name(page.name); !ok) return ok;
    if (!page_ids.insert(page.id).second) return invalid_value("interface page id");
    if (page.page_type == contract::PageType::RecordExplorer) {
      if (!page.source_table_id) return invalid_value("page source table");
      if (auto fields = block_table_fields(context, *page.source_table_id); !fields) {
        return std::unexpected(fields.error());
      }
    } else if (page.source_table_id) {
      return invalid_value("page source table");
    }
    if (page.source_view_id && is_blank(*page.source_view_id)) return invalid_value("page source view");
    if (page.blocks.size() > query::kMaxPageBlocks) return invalid_value("interface blocks");
    std::set<std::string_view> block_ids;
    for (const auto& block : page.blocks) {
      if (!model::is_valid_identifier(block.id)) return invalid_value("interface block");
      if (block.position < 0) return invalid_value("interface position");
      if (!block_ids.insert(block.id).second) return invalid_value("interface block id");
      if (auto ok = check_interface_name(block.title); !ok) return ok;
      if (block.layout) {
        if (auto ok = check_layout(*block.layout); !ok) return ok;
      }
      if (std::holds_alternative<contract::UnsupportedContent>(block.content)) {
        if (!unchanged_unsupported(block, page.id, previous)) return invalid_value("unsupported interface block");
      } else if (auto ok = validate_block_content(block, context); !ok) {
        return ok;
      }
      if (auto ok = validate_filter_control_targets(block, page.blocks); !ok) return ok;
      if (auto ok = validate_block_section(block, page.blocks, context); !ok) return ok;
    }
  }
  return {};
}

Result<void> validate_interface_update(const contract::Interface& document, const contract::Interface& stored,
                                       InterfaceCheckContext& context) {
  if (document.id != stored.id || document.workspace_id != stored.workspace_id) {
    return invalid_value("interface identity");
  }
  return validate_interface_document(document, stored, context);
}

}  // namespace korvell::storage
