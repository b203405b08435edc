// Damaged copies of valid stored interface documents through the reader: a
// document or an error, never a crash. A document read (with its unreadable
// blocks kept as they came) is written by the document writer, and that text
// reads as the same document and writes the same text again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/seeded_mutation.hpp"
#include "storage/records/interface_document_store.hpp"
#include "storage/records/stored_interface.hpp"

namespace korvell::storage::json_forms {
namespace {

std::string document_with_blocks(const std::string& blocks, const std::string& page_filter = "null") {
  return R"({"id":"i1","workspace_id":"w","table_id":null,"container_id":null,"name":"Board","pages":[)"
         R"({"id":"p1","name":"Main","page_type":"dashboard","position":0,"source_table_id":null,)"
         R"("source_view_id":null,"filter":)" +
         page_filter + R"(,"blocks":[)" + blocks + "]}]}";
}

const std::vector<std::string> kValidDocuments = {
    document_with_blocks(
        R"({"display":{"chart_kind":"bar","series":[{"label":"Count","format":{"style":"number","precision":0}}]},)"
        R"("query":{"source":{"kind":"table","table_id":"t"},"group_by":{"field_id":"f","json_path":null,)"
        R"("time_bucket":"month"},"metrics":[{"operation":"count","field_id":null,"json_path":null,"label":"Count"}],)"
        R"("filter":null,"series":null,"order":{"by":"metric","direction":"desc","metric_index":0},"limit":10},)"
        R"("id":"b1","title":"Chart","position":0,"layout":null})"),
    document_with_blocks(
        R"({"kind":"text","text":"Hello \"\u00e9\"\n","id":"b2","title":"T","position":-5,"use_page_filter":false,)"
        R"("section_id":"s1","layout":{"column":1,"row":2,"width":6,"height":1}},)"
        R"({"kind":"section","description":"About","id":"s1","title":"S","position":3,"layout":null})"),
    document_with_blocks(
        R"({"kind":"table","source":{"table_id":"t","source_view_id":"v","field_ids":["a","b"],"filter":)"
        R"({"root":{"combinator":"or","items":[{"field_id":"a","operator":"gt","value":{"kind":"number","value":1.5},)"
        R"("json_path":null}]}},"sort":{"keys":[{"field_id":"a","direction":"desc"}]},"page_size":50},)"
        R"("id":"b3","title":"Rows","position":2,"layout":null})",
        R"({"root":{"combinator":"and","items":[{"field_id":"d","operator":"before","value":{"kind":"relative_date",)"
        R"("value":"last_7_days"},"json_path":null}]}})"),
    document_with_blocks(
        R"({"kind":"filter_control","bindings":[{"block_id":"b1","table_id":"t"}],"filter":{"root":)"
        R"({"combinator":"and","items":[]}},"id":"b5","title":"F","position":4,"layout":{"column":1,"row":1,)"
        R"("width":12,"height":1,"new_row":true}})"),
    document_with_blocks(
        R"({"display":{"chart_kind":"kpi","title":"Revenue","series":[{"label":"A","format":{"style":"currency",)"
        R"("currency":"EUR","precision":2},"palette_slot":3,"axis":"right"},{"label":"B","format":)"
        R"({"style":"duration_ms"}}],"hide_legend":true,"color_style":"greens"},"query":{"source":{"kind":"table",)"
        R"("table_id":"t"},"group_by":null,"metrics":[{"operation":"calculated","field_id":null,"json_path":null,)"
        R"("label":"Ratio","expression":{"kind":"binary","operator":"divide","left":{"kind":"aggregate",)"
        R"("operation":"sum","field_id":"a","json_path":null},"right":{"kind":"number","value":2.5}}}],)"
        R"("filter":null,"series":{"field_id":"s","json_path":"/x","limit":5},"order":null,"limit":1},)"
        R"("id":"b6","title":"K","position":5,"layout":null})"),
    // Blocks of later versions, kept as they came.
    document_with_blocks(R"({"kind":"kpi","x":[1,{"y":null}],"id":"b","title":"old","position":9},)"
                         R"({"kind":"text","text":"x","id":"c","title":"t","position":0,"use_page_filter":"yes"})"),
    // Camel-case names, members left out, and no pages.
    R"({"id":"i","workspaceId":"w","name":"N","pages":[{"id":"p","name":"P","pageType":"record_explorer",)"
    R"("position":1,"sourceTableId":"t","blocks":[{"kind":"text","text":"x","id":"b","title":"t","position":0,)"
    R"("usePageFilter":null,"sectionId":null}]}]})",
    R"({"id":"i","workspace_id":"w","table_id":"t","container_id":"c","name":"","pages":[]})",
};

const std::vector<std::string> kTokens = {
    // Structure and values.
    "{", "}", "[", "]", ",", ":", "\"", "null", "true", "false", "{}", "[]", "0", "-1", "1.0", "1e400",
    "9223372036854775808", "\\u0000", "\xC3\xA9", "\xFF",
    // Member names and the names of kinds.
    R"("kind":)", R"("id":)", R"("title":)", R"("position":)", R"("layout":)", R"("section_id":)",
    R"("use_page_filter":)", R"("query":)", R"("display":)", R"("filter":)", R"("source":)", R"("blocks":)",
    R"("pages":)", R"("page_type":)", R"("text")", R"("table")", R"("section")", R"("filter_control")", R"("chart")",
    R"("record_explorer")", R"("dashboard")", R"("count")", R"("sum")", R"("calculated")", R"("line")", R"("pie")"};

TEST(InterfaceDocumentFuzz, MutatedDocumentsReadOrFailCleanlyAndWriteBackEqual) {
  platform::testing::SeededMutator mutator(0x696e74, kValidDocuments, kTokens);
  int accepted = 0;
  for (int round = 0; round < 4000 && !::testing::Test::HasFailure(); ++round) {
    const std::string input = mutator.next();
    const std::string shown = ::testing::PrintToString(input);
    auto document = interface_from_json(input);
    if (!document) {
      EXPECT_FALSE(document.error().message.empty()) << shown;
      continue;
    }
    ++accepted;
    std::string written;
    auto wrote = serialize_interface(*document, written);
    ASSERT_TRUE(wrote) << shown << ": " << wrote.error();
    auto again = interface_from_json(written);
    ASSERT_TRUE(again) << shown << " wrote " << written << ": " << again.error().to_string();
    EXPECT_EQ(*again, *document) << shown << " wrote " << written;
    std::string rewritten;
    ASSERT_TRUE(serialize_interface(*again, rewritten)) << written;
    EXPECT_EQ(rewritten, written) << shown;
    mutator.keep(input, written);
  }
  EXPECT_GT(accepted, 250);
}

}  // namespace
}  // namespace korvell::storage::json_forms
