#include "contract/interface/document_writer.hpp"

#include <gtest/gtest.h>

#include "contract/interface/camel_case_keys.hpp"
#include "contract/interface/layout_member.hpp"
#include "interface_fixtures.hpp"
#include "platform/json/write.hpp"

namespace korvell::contract {
namespace {

namespace json = platform::json;
using testing::block;
using testing::count_query;
using testing::parse;

std::string written(const InterfaceBlock& b) {
  auto out = write_interface_block(b);
  return out ? json::write(*out) : "error: " + out.error();
}

TEST(BlockWriter, KnownKinds) {
  struct Case {
    std::string name;
    InterfaceBlock block;
    std::string expected;
  };
  ChartContent chart{count_query("t1", 5),
                     BlockDisplay{ChartKind::Bar, std::nullopt, std::nullopt, {}, std::nullopt, ColorStyle::Korvell}};
  ChartContent bare_chart{count_query("t1", 5), std::nullopt};
  const std::string query =
      R"({"source":{"kind":"table","table_id":"t1"},"group_by":null,"metrics":[{"operation":"count",)"
      R"("field_id":null,"json_path":null,"label":"Rows"}],"filter":null,"series":null,"order":null,"limit":5})";

  InterfaceBlock text_off = block("b2", TextContent{"Hello"}, 1);
  text_off.use_page_filter = false;
  InterfaceBlock in_section = block("b3", TextContent{"x"}, -3);
  in_section.section_id = "s1";
  in_section.layout = BlockLayout{1, 2, 6, 3, false};
  InterfaceBlock new_row = block("b4", TextContent{""});
  new_row.layout = BlockLayout{7, 1, 6, 1, true};

  TableBlockSource inline_source;
  inline_source.table_id = "t1";
  inline_source.page_size = 50;
  TableBlockSource view_source;
  view_source.table_id = "t1";
  view_source.source_view_id = "v1";
  view_source.field_ids = {"f1", "f2"};
  view_source.sort = model::SortSpec{{{"f1", model::SortDirection::Asc, std::nullopt}}};
  view_source.page_size = 200;

  FilterControlContent control;
  control.bindings = {{"b1", "t1"}, {"b5", "t2"}};

  SectionContent described;
  described.description = "About";
  described.filter = model::FilterSpec{};

  const std::vector<Case> cases = {
      {"chart with display", block("b1", chart),
       R"({"display":{"chart_kind":"bar","series":[]},"query":)" + query +
           R"(,"id":"b1","title":"Title","position":0,"layout":null})"},
      {"chart without display", block("b1", bare_chart),
       R"({"display":null,"query":)" + query + R"(,"id":"b1","title":"Title","position":0,"layout":null})"},
      {"text without page filter", text_off,
       R"({"kind":"text","text":"Hello","id":"b2","title":"Title","position":1,"use_page_filter":false,"layout":null})"},
      {"text in a section with a layout", in_section,
       R"({"kind":"text","text":"x","id":"b3","title":"Title","position":-3,"section_id":"s1",)"
       R"("layout":{"column":1,"row":2,"width":6,"height":3}})"},
      {"layout starting a new row", new_row,
       R"({"kind":"text","text":"","id":"b4","title":"Title","position":0,)"
       R"("layout":{"column":7,"row":1,"width":6,"height":1,"new_row":true}})"},
      {"inline table source", block("b5", TableContent{inline_source}),
       R"({"kind":"table","source":{"table_id":"t1","source_view_id":null,"field_ids":[],"filter":null,"sort":null,)"
       R"("page_size":50},"id":"b5","title":"Title","position":0,"layout":null})"},
      {"saved-view table source", block("b6", TableContent{view_source}),
       R"({"kind":"table","source":{"table_id":"t1","source_view_id":"v1","field_ids":["f1","f2"],"filter":null,)"
       R"("sort":{"keys":[{"field_id":"f1","direction":"asc"}]},"page_size":200},)"
       R"("id":"b6","title":"Title","position":0,"layout":null})"},
      {"filter control", block("b7", control),
       R"({"kind":"filter_control","bindings":[{"block_id":"b1","table_id":"t1"},{"block_id":"b5","table_id":"t2"}],)"
       R"("filter":{"root":{"combinator":"and","items":[]}},"id":"b7","title":"Title","position":0,"layout":null})"},
      {"bare section", block("s1", SectionContent{}),
       R"({"kind":"section","id":"s1","title":"Title","position":0,"layout":null})"},
      {"described section", block("s2", described),
       R"({"kind":"section","description":"About","filter":{"root":{"combinator":"and","items":[]}},)"
       R"("id":"s2","title":"Title","position":0,"layout":null})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(written(c.block), c.expected) << c.name;
  }
}

TEST(BlockWriter, UnsupportedBlocksKeepTheirObject) {
  struct Case {
    std::string name;
    std::string preserved;
    std::optional<BlockLayout> layout;
    std::string expected;
  };
  const BlockLayout layout{2, 3, 4, 1, false};
  const std::vector<Case> cases = {
      {"members kept, number digits kept, no layout appended",
       R"({"kind":"map","id":"old","zoom":1.50,"use_page_filter":true})", std::nullopt,
       R"({"kind":"map","id":"b1","zoom":1.50,"use_page_filter":true,"title":"Title","position":4})"},
      {"readable null layout refreshed in place", R"({"kind":"map","layout":null,"id":"x"})", layout,
       R"({"kind":"map","layout":{"column":2,"row":3,"width":4,"height":1},"id":"b1","title":"Title","position":4})"},
      {"readable layout cleared when the block has none", R"({"layout":[1,1,6],"kind":"map"})", std::nullopt,
       R"({"layout":null,"kind":"map","id":"b1","title":"Title","position":4})"},
      {"unreadable layout left alone", R"({"kind":"map","layout":"wide"})", layout,
       R"({"kind":"map","layout":"wide","id":"b1","title":"Title","position":4})"},
      {"unmoved layout without height kept as written", R"({"kind":"map","layout":{"column":2,"row":3,"width":4}})",
       layout, R"({"kind":"map","layout":{"column":2,"row":3,"width":4},"id":"b1","title":"Title","position":4})"},
      {"unmoved layout as an array kept as written", R"({"layout":[2,3,4],"kind":"map"})", layout,
       R"({"layout":[2,3,4],"kind":"map","id":"b1","title":"Title","position":4})"},
      {"moved layout rewritten in place", R"({"kind":"map","layout":{"column":1,"row":3,"width":4,"newRow":false}})",
       layout,
       R"({"kind":"map","layout":{"column":2,"row":3,"width":4,"height":1},"id":"b1","title":"Title","position":4})"},
      {"missing layout appended", R"({"kind":"map"})", layout,
       R"({"kind":"map","id":"b1","title":"Title","position":4,"layout":{"column":2,"row":3,"width":4,"height":1}})"},
  };
  for (const Case& c : cases) {
    InterfaceBlock b = block("b1", UnsupportedContent{parse(c.preserved)}, 4);
    b.layout = c.layout;
    b.use_page_filter = false;  // never written for a preserved block
    b.section_id = "s9";
    EXPECT_EQ(written(b), c.expected) << c.name;
  }
}

TEST(BlockWriter, Refusals) {
  EXPECT_EQ(written(block("b1", UnsupportedContent{json::Value("text")})), "error: interface block must be an object");
  EXPECT_EQ(write_block_content(UnsupportedContent{parse("{}")}).error(),
            "the enum variant InterfaceBlockContent::Unsupported cannot be serialized");

  ChartContent chart{count_query(), std::nullopt};
  chart.query.metrics.push_back(Metric{MetricOperation::Calculated, std::nullopt, std::nullopt, "X",
                                       testing::number_expr(std::numeric_limits<double>::quiet_NaN())});
  InterfacePage page;
  page.blocks = {block("ok", TextContent{"a"}), block("bad", chart)};
  EXPECT_EQ(write_interface_page(page).error(), "aggregate number must be finite");
  Interface document;
  document.pages = {page};
  EXPECT_EQ(write_interface_document(document).error(), "aggregate number must be finite");
}

TEST(DocumentWriter, PagesAndDocument) {
  Interface document;
  document.id = "i1";
  document.workspace_id = "w1";
  document.name = "Sales";
  EXPECT_EQ(json::write(*write_interface_document(document)),
            R"({"id":"i1","workspace_id":"w1","table_id":null,"container_id":null,"name":"Sales","pages":[]})");

  InterfacePage explorer;
  explorer.id = "p1";
  explorer.name = "Records";
  explorer.page_type = PageType::RecordExplorer;
  explorer.position = -2;
  explorer.source_table_id = "t1";
  explorer.filter = model::FilterSpec{};
  explorer.blocks = {block("b1", TextContent{"x"})};
  document.table_id = "t1";
  document.container_id = "c1";
  document.pages = {explorer};
  EXPECT_EQ(json::write(*write_interface_document(document)),
            R"({"id":"i1","workspace_id":"w1","table_id":"t1","container_id":"c1","name":"Sales","pages":[)"
            R"({"id":"p1","name":"Records","page_type":"record_explorer","position":-2,"source_table_id":"t1",)"
            R"("source_view_id":null,"filter":{"root":{"combinator":"and","items":[]}},"blocks":[)"
            R"({"kind":"text","text":"x","id":"b1","title":"Title","position":0,"layout":null}]}]})");
}

TEST(CamelCaseKeys, KeyConversion) {
  struct Case {
    std::string key;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"page_type", "pageType"},
      {"source_view_id", "sourceViewId"},
      {"a__b", "aB"},
      {"_x", "X"},
      {"x_", "x"},
      {"plain", "plain"},
      {"", ""},
      {"a_1", "a1"},
      {"a_\xC3\x9F", "aSS"},
      {"a_\xC3\xA9t\xC3\xA9", "a\xC3\x89t\xC3\xA9"},
      {"__", ""},
      {"already_Camel", "alreadyCamel"},
  };
  for (const Case& c : cases) EXPECT_EQ(camel_case_key(c.key), c.expected) << c.key;
}

TEST(CamelCaseKeys, ValuesStayAndCollisionsKeepTheFirstPlace) {
  json::Value value = parse(R"({"page_type":"record_explorer","a_b":1,"list":[{"x_y":"z_w"}],"aB":2,"n":null})");
  camel_case_keys(value);
  EXPECT_EQ(json::write(value), R"({"pageType":"record_explorer","aB":2,"list":[{"xY":"z_w"}],"n":null})");
}

TEST(CamelCaseKeys, PageApiFormKeepsUnsupportedBlocksAsStored) {
  InterfacePage page;
  page.id = "p1";
  page.name = "Main";
  page.source_view_id = "v1";
  InterfaceBlock known = block("b1", TextContent{"t"});
  known.use_page_filter = false;
  known.layout = BlockLayout{1, 1, 12, 1, true};
  page.blocks = {known, block("b2", UnsupportedContent{parse(R"({"kind":"map","map_style":"dark"})")}, 1)};
  EXPECT_EQ(json::write(*page_api_form(page)),
            R"({"id":"p1","name":"Main","pageType":"dashboard","position":0,"sourceTableId":null,)"
            R"("sourceViewId":"v1","filter":null,"blocks":[)"
            R"({"kind":"text","text":"t","id":"b1","title":"Title","position":0,"usePageFilter":false,)"
            R"("layout":{"column":1,"row":1,"width":12,"height":1,"newRow":true}},)"
            R"({"kind":"map","map_style":"dark","id":"b2","title":"Title","position":1}]})");
}

TEST(LayoutMember, Readability) {
  struct Case {
    std::string json_text;
    bool readable;
  };
  const std::vector<Case> cases = {
      {"null", true},
      {"[1,1,6]", true},
      {"[1,1,6,2,true]", true},
      {R"({"column":1,"row":2,"width":6,"newRow":true})", true},
      {R"({"column":1,"row":2,"width":6,"height":9,"new_row":false})", true},
      {R"({"column":-1,"row":9223372036854775807,"width":0})", true},
      {R"({"column":1,"row":2})", false},
      {R"({"column":1.0,"row":2,"width":6})", false},
      {R"({"column":1e0,"row":2,"width":6})", false},
      {R"({"column":1,"row":2,"width":6,"depth":1})", false},
      {R"({"column":1,"row":2,"width":6,"new_row":1})", false},
      {R"({"column":1,"row":2,"width":6,"new_row":true,"newRow":true})", false},
      {R"({"column":1,"row":9223372036854775808,"width":6})", false},
      {R"({"column":"1","row":2,"width":6})", false},
      {"[1,1]", false},
      {"[1,1,6,2,true,0]", false},
      {"[1,1,6,true]", false},
      {R"("wide")", false},
      {"3", false},
  };
  for (const Case& c : cases) EXPECT_EQ(layout_member_is_readable(parse(c.json_text)), c.readable) << c.json_text;
}

}  // namespace
}  // namespace korvell::contract
