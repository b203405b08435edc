#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage/records/interface_document_store.hpp"
#include "storage/records/stored_interface.hpp"

namespace korvell::storage::json_forms {
namespace {

std::string document_with_blocks(const std::string& blocks) {
  return R"({"id":"i1","workspace_id":"w","table_id":null,"container_id":null,"name":"Board","pages":[)"
         R"({"id":"p1","name":"Main","page_type":"dashboard","position":0,"source_table_id":null,)"
         R"("source_view_id":null,"filter":null,"blocks":[)" +
         blocks + "]}]}";
}

std::string written(const contract::Interface& document) {
  std::string out;
  EXPECT_TRUE(serialize_interface(document, out));
  return out;
}

const contract::InterfaceBlock& only_block(const contract::Interface& d) { return d.pages.at(0).blocks.at(0); }

constexpr std::string_view kChartMembers =
    R"("display":{"chart_kind":"bar","series":[{"label":"Count","format":{"style":"number","precision":0}}]},)"
    R"("query":{"source":{"kind":"table","table_id":"t"},"group_by":{"field_id":"f","json_path":null,)"
    R"("time_bucket":"month"},"metrics":[{"operation":"count","field_id":null,"json_path":null,"label":"Count"}],)"
    R"("filter":null,"series":null,"order":{"by":"metric","direction":"desc","metric_index":0},"limit":10})";

TEST(InterfaceDocumentStore, KnownBlocksRoundTrip) {
  const std::vector<std::string> blocks = {
      "{" + std::string(kChartMembers) + R"(,"id":"b1","title":"Chart","position":0,"layout":null})",
      R"({"kind":"text","text":"Hello","id":"b2","title":"T","position":-5,"use_page_filter":false,"section_id":"s1",)"
      R"("layout":{"column":1,"row":2,"width":6,"height":1}})",
      R"({"kind":"table","source":{"table_id":"t","source_view_id":null,"field_ids":["a"],"filter":null,"sort":null,)"
      R"("page_size":50},"id":"b3","title":"Rows","position":2,"layout":null})",
      R"({"kind":"section","description":"About","id":"b4","title":"S","position":3,"layout":null})",
      R"({"kind":"filter_control","bindings":[{"block_id":"b1","table_id":"t"}],"filter":{"root":{"combinator":"and",)"
      R"("items":[]}},"id":"b5","title":"F","position":4,"layout":{"column":1,"row":1,"width":12,"height":1,"new_row":true}})",
      R"({"display":{"chart_kind":"kpi","title":"Revenue","series":[{"label":"A","format":{"style":"currency",)"
      R"("currency":"EUR","precision":2},"palette_slot":3,"axis":"right"},{"label":"B","format":{"style":"duration_ms"}}],)"
      R"("hide_legend":true,"color_style":"greens"},"query":{"source":{"kind":"table","table_id":"t"},"group_by":null,)"
      R"("metrics":[{"operation":"calculated","field_id":null,"json_path":null,"label":"Ratio","expression":{"kind":"binary",)"
      R"("operator":"divide","left":{"kind":"aggregate","operation":"sum","field_id":"a","json_path":null},)"
      R"("right":{"kind":"number","value":2.5}}}],"filter":null,"series":{"field_id":"s","json_path":"/x","limit":5},)"
      R"("order":null,"limit":1},"id":"b6","title":"K","position":5,"layout":null})",
  };
  for (const auto& block : blocks) {
    const auto text = document_with_blocks(block);
    auto document = interface_from_json(text);
    ASSERT_TRUE(document) << block << "\n" << document.error().to_string();
    EXPECT_FALSE(std::holds_alternative<contract::UnsupportedContent>(only_block(*document).content)) << block;
    EXPECT_EQ(written(*document), text);
  }
}

TEST(InterfaceDocumentStore, AliasesAndDefaults) {
  auto document = interface_from_json(
      R"({"id":"i","workspaceId":"w","name":"N","pages":[{"id":"p","name":"P","pageType":"record_explorer",)"
      R"("position":1,"blocks":[{"kind":"text","text":"x","id":"b","title":"t","position":0,"usePageFilter":null,)"
      R"("sectionId":null}]}]})");
  ASSERT_TRUE(document) << document.error().to_string();
  EXPECT_EQ(document->workspace_id, "w");
  EXPECT_EQ(document->pages[0].page_type, contract::PageType::RecordExplorer);
  EXPECT_TRUE(only_block(*document).use_page_filter);
  EXPECT_EQ(
      written(*document),
      R"({"id":"i","workspace_id":"w","table_id":null,"container_id":null,"name":"N","pages":[{"id":"p",)"
      R"("name":"P","page_type":"record_explorer","position":1,"source_table_id":null,"source_view_id":null,)"
      R"("filter":null,"blocks":[{"kind":"text","text":"x","id":"b","title":"t","position":0,"layout":null}]}]})");
}

TEST(InterfaceDocumentStore, UnreadableBlocksAreKept) {
  struct Case {
    std::string block;
    std::string written_block;
  };
  const std::vector<Case> cases = {
      {R"({"kind":"kpi","x":1,"id":"b","title":"old","position":9})",
       R"({"kind":"kpi","x":1,"id":"b","title":"old","position":9})"},
      {R"({"kind":"text","text":"x","style":"bold","id":"b","title":"t","position":0,"layout":null})",
       R"({"kind":"text","text":"x","style":"bold","id":"b","title":"t","position":0,"layout":null})"},
      {R"({"kind":"text","text":"x","id":"b","title":"t","position":0,"use_page_filter":"yes"})",
       R"({"kind":"text","text":"x","id":"b","title":"t","position":0,"use_page_filter":"yes"})"},
      {R"({"kind":"text","text":"x","id":"b","title":"t","position":0,"layout":{"column":"a"}})",
       R"({"kind":"text","text":"x","id":"b","title":"t","position":0,"layout":{"column":"a"}})"},
      {R"({"query":{},"id":"b","title":"t","position":0})", R"({"query":{},"id":"b","title":"t","position":0})"},
      // Layouts in the shortened forms come back as they were saved.
      {R"({"kind":"kpi","id":"b","title":"t","position":0,"layout":{"column":1,"row":2,"width":6}})",
       R"({"kind":"kpi","id":"b","title":"t","position":0,"layout":{"column":1,"row":2,"width":6}})"},
      {R"({"kind":"kpi","layout":{"newRow":true,"width":6,"row":2,"column":1},"id":"b","title":"t","position":0})",
       R"({"kind":"kpi","layout":{"newRow":true,"width":6,"row":2,"column":1},"id":"b","title":"t","position":0})"},
      {R"({"kind":"kpi","id":"b","title":"t","position":0,"layout":[1,2,6]})",
       R"({"kind":"kpi","id":"b","title":"t","position":0,"layout":[1,2,6]})"},
  };
  for (const auto& c : cases) {
    auto document = interface_from_json(document_with_blocks(c.block));
    ASSERT_TRUE(document) << c.block << "\n" << document.error().to_string();
    EXPECT_TRUE(std::holds_alternative<contract::UnsupportedContent>(only_block(*document).content)) << c.block;
    EXPECT_EQ(written(*document), document_with_blocks(c.written_block));
  }
}

TEST(InterfaceDocumentStore, RefusedDocuments) {
  auto nested = [](int levels) {
    std::string deep;
    for (int i = 0; i < levels; ++i) deep += "[";
    deep += "1";
    for (int i = 0; i < levels; ++i) deep += "]";
    return R"({"kind":"kpi","id":"b","title":"t","position":0,"x":)" + deep + "}";
  };
  auto sized = [](std::size_t total) {
    const std::string head = R"({"kind":"kpi","id":"b","title":"t","position":0,"x":")";
    return head + std::string(total - head.size() - 2, 'x') + "\"}";
  };
  EXPECT_TRUE(interface_from_json(document_with_blocks(nested(31))));
  EXPECT_TRUE(interface_from_json(document_with_blocks(sized(32'768))));
  struct Case {
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases = {
      {document_with_blocks(nested(32)), "interface block exceeds bounds"},
      {document_with_blocks(sized(32'769)), "interface block exceeds bounds"},
      {document_with_blocks("[1]"), "interface block must be an object"},
      {document_with_blocks(R"({"kind":"text","text":"x","title":"t","position":0})"), "missing field `id`"},
      {document_with_blocks(R"({"kind":"text","text":"x","id":"b","title":"t","position":1.0})"),
       "invalid type: floating point `1.0`, expected i64"},
      {document_with_blocks(
           R"({"kind":"text","text":"x","id":"b","title":"t","position":0,"section_id":"a","sectionId":"b"})"),
       "duplicate field `section_id`"},
      {R"({"id":"i","workspace_id":"w","name":"N","pages":[],"revision":1})",
       "unknown field `revision`, expected one of `id`, `workspaceId`, `workspace_id`, `tableId`, `table_id`, "
       "`containerId`, `container_id`, `name`, `pages`"},
      {R"({"id":"i","workspace_id":"w","workspaceId":"w","name":"N","pages":[]})", "duplicate field `workspace_id`"},
      {R"({"id":"i","workspace_id":"w","name":"N","pages":[{"id":"p","name":"P","page_type":"grid","position":0,"blocks":[]}]})",
       "unknown variant `grid`, expected `dashboard` or `record_explorer`"},
      {R"({"id":"i","workspace_id":"w","name":"N","pages":[{"id":"p","name":"P","page_type":"dashboard","position":1.0,"blocks":[]}]})",
       "invalid type: floating point `1.0`, expected i64"},
      {R"({"id":"i","workspace_id":"w","name":"N"})", "missing field `pages`"},
      {R"({"id":"i","workspace_id":"w","name":"N","pages":[{"id":"p","name":"P","page_type":"dashboard","position":0,)"
       R"("blocks":[],"kind":1}]})",
       "unknown field `kind`, expected one of `id`, `name`, `pageType`, `page_type`, `position`, `sourceTableId`, "
       "`source_table_id`, `sourceViewId`, `source_view_id`, `filter`, `blocks`"},
  };
  for (const auto& c : cases) {
    auto document = interface_from_json(c.text);
    ASSERT_FALSE(document) << c.text;
    EXPECT_EQ(document.error().message, c.message) << c.text;
  }
}

}  // namespace
}  // namespace korvell::storage::json_forms
