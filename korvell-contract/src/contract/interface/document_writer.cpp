#include "contract/interface/document_writer.hpp"

#include "contract/interface/aggregate_writer.hpp"
#include "contract/interface/camel_case_keys.hpp"
#include "contract/interface/filter_json.hpp"
#include "contract/interface/layout_member.hpp"
#include "contract/interface/sort_json.hpp"

namespace korvell::contract {

namespace json = platform::json;

namespace {

json::Value optional_text(const std::optional<std::string>& text) {
  return text ? json::Value(*text) : json::Value(nullptr);
}

json::Value write_table_source(const TableBlockSource& source) {
  json::Object out{
      {"table_id", source.table_id},
      {"source_view_id", optional_text(source.source_view_id)},
      {"field_ids", json::Array(source.field_ids.begin(), source.field_ids.end())},
      {"filter", write_optional_filter(source.filter)},
  };
  write_sort_spec(out, source.sort);
  out.append("page_size", source.page_size);
  return out;
}

json::Value write_bindings(const std::vector<FilterBinding>& bindings) {
  json::Array out;
  out.reserve(bindings.size());
  for (const FilterBinding& binding : bindings) {
    out.push_back(json::Object{{"block_id", binding.block_id}, {"table_id", binding.table_id}});
  }
  return out;
}

WriteResult write_chart(const ChartContent& chart) {
  WriteResult query = write_aggregate_spec(chart.query);
  if (!query) return query;
  // Written as kind, query, display with the tag then dropped by moving the
  // last member into its slot: saved chart blocks carry "display" first and
  // no "kind", and documents already saved that way must stay byte-identical.
  json::Object out;
  write_block_display(out, chart.display);
  out.append("query", std::move(*query));
  return out;
}

// Unsupported blocks: the preserved object keeps its members; "layout" is
// rewritten only where the saved one can be read as a layout and the block
// has since moved, so a block saved by a later version comes back as read.
void apply_preserved_layout(json::Object& object, const std::optional<BlockLayout>& layout) {
  const json::Value* saved = object.find("layout");
  if (saved != nullptr) {
    if (layout_member_is_readable(*saved) && !layout_member_describes(*saved, layout)) {
      object.set("layout", layout ? write_block_layout(*layout) : json::Value(nullptr));
    }
    return;
  }
  if (layout) object.append("layout", write_block_layout(*layout));
}

json::Object page_members(const InterfacePage& page) {
  return json::Object{
      {"id", page.id},
      {"name", page.name},
      {"page_type", page_type_name(page.page_type)},
      {"position", page.position},
      {"source_table_id", optional_text(page.source_table_id)},
      {"source_view_id", optional_text(page.source_view_id)},
      {"filter", write_optional_filter(page.filter)},
  };
}

}  // namespace

json::Value write_block_layout(const BlockLayout& layout) {
  json::Object out{
      {"column", layout.column},
      {"row", layout.row},
      {"width", layout.width},
      {"height", layout.height},
  };
  if (layout.new_row) out.append("new_row", true);
  return out;
}

WriteResult write_block_content(const InterfaceBlockContent& content) {
  return std::visit(
      [](const auto& c) -> WriteResult {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, ChartContent>) {
          return write_chart(c);
        } else if constexpr (std::is_same_v<T, TableContent>) {
          return json::Object{{"kind", "table"}, {"source", write_table_source(c.source)}};
        } else if constexpr (std::is_same_v<T, TextContent>) {
          return json::Object{{"kind", "text"}, {"text", c.text}};
        } else if constexpr (std::is_same_v<T, FilterControlContent>) {
          return json::Object{
              {"kind", "filter_control"},
              {"bindings", write_bindings(c.bindings)},
              {"filter", write_filter_spec(c.filter)},
          };
        } else if constexpr (std::is_same_v<T, SectionContent>) {
          json::Object out{{"kind", "section"}};
          if (c.description) out.append("description", *c.description);
          if (c.filter) out.append("filter", write_filter_spec(*c.filter));
          return out;
        } else {
          return std::unexpected(std::string(kUnsupportedContentNotWritable));
        }
      },
      content);
}

WriteResult write_interface_block(const InterfaceBlock& block) {
  if (const auto* unsupported = std::get_if<UnsupportedContent>(&block.content)) {
    if (!unsupported->preserved.is_object()) return std::unexpected(std::string(kBlockMustBeObject));
    json::Object out = unsupported->preserved.as_object();
    out.set("id", block.id);
    out.set("title", block.title);
    out.set("position", block.position);
    apply_preserved_layout(out, block.layout);
    return out;
  }
  WriteResult content = write_block_content(block.content);
  if (!content) return content;
  json::Object& out = content->as_object();
  out.set("id", block.id);
  out.set("title", block.title);
  out.set("position", block.position);
  if (!block.use_page_filter) out.append("use_page_filter", false);
  if (block.section_id) out.append("section_id", *block.section_id);
  out.append("layout", block.layout ? write_block_layout(*block.layout) : json::Value(nullptr));
  return content;
}

WriteResult write_interface_page(const InterfacePage& page, bool include_blocks) {
  json::Object out = page_members(page);
  if (include_blocks) {
    json::Array blocks;
    blocks.reserve(page.blocks.size());
    for (const InterfaceBlock& block : page.blocks) {
      WriteResult written = write_interface_block(block);
      if (!written) return written;
      blocks.push_back(std::move(*written));
    }
    out.append("blocks", std::move(blocks));
  }
  return out;
}

WriteResult write_interface_document(const Interface& document) {
  json::Array pages;
  pages.reserve(document.pages.size());
  for (const InterfacePage& page : document.pages) {
    WriteResult written = write_interface_page(page);
    if (!written) return written;
    pages.push_back(std::move(*written));
  }
  return json::Object{
      {"id", document.id},
      {"workspace_id", document.workspace_id},
      {"table_id", optional_text(document.table_id)},
      {"container_id", optional_text(document.container_id)},
      {"name", document.name},
      {"pages", std::move(pages)},
  };
}

WriteResult page_api_form(const InterfacePage& page) {
  WriteResult out = write_interface_page(page, /*include_blocks=*/false);
  if (!out) return out;
  camel_case_keys(*out);
  json::Array blocks;
  blocks.reserve(page.blocks.size());
  for (const InterfaceBlock& block : page.blocks) {
    WriteResult written = write_interface_block(block);
    if (!written) return written;
    if (!std::holds_alternative<UnsupportedContent>(block.content)) camel_case_keys(*written);
    blocks.push_back(std::move(*written));
  }
  out->as_object().append("blocks", std::move(blocks));
  return out;
}

}  // namespace korvell::contract
