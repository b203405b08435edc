#include "storage/records/stored_interface.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "platform/json/read.hpp"

namespace korvell::storage {
namespace {

using namespace korvell::contract;

Interface workspace_interface() {
  Interface document;
  document.id = "i1";
  document.workspace_id = "w1";
  document.name = "Sales";
  InterfacePage page;
  page.id = "p1";
  page.name = "Overview";
  document.pages.push_back(page);
  return document;
}

std::string text_of(const Interface& document) {
  std::string out;
  auto written = serialize_interface(document, out);
  return written ? out : "error: " + written.error();
}

InterfaceBlock chart_block(double number) {
  AggregateSpec query;
  query.source.table_id = "t1";
  query.limit = 10;
  query.metrics.push_back(Metric{MetricOperation::Calculated, std::nullopt, std::nullopt, "X",
                                 AggregateExpression{NumberExpression{number}}});
  InterfaceBlock block;
  block.id = "b1";
  block.title = "Chart";
  block.position = 0;
  block.content = ChartContent{query, std::nullopt};
  return block;
}

TEST(StoredInterface, DocumentsAreCompactWithNullsWritten) {
  EXPECT_EQ(text_of(workspace_interface()),
            R"({"id":"i1","workspace_id":"w1","table_id":null,"container_id":null,"name":"Sales","pages":[)"
            R"({"id":"p1","name":"Overview","page_type":"dashboard","position":0,"source_table_id":null,)"
            R"("source_view_id":null,"filter":null,"blocks":[]}]})");

  Interface empty = workspace_interface();
  empty.pages.clear();
  EXPECT_EQ(text_of(empty),
            R"({"id":"i1","workspace_id":"w1","table_id":null,"container_id":null,"name":"Sales","pages":[]})");

  Interface explorer = workspace_interface();
  explorer.pages[0].page_type = PageType::RecordExplorer;
  explorer.pages[0].source_table_id = "t1";
  explorer.pages[0].position = -2;
  explorer.pages[0].filter = model::FilterSpec{};
  EXPECT_NE(text_of(explorer).find(R"("page_type":"record_explorer","position":-2,"source_table_id":"t1",)"
                                   R"("source_view_id":null,"filter":{"root":{"combinator":"and","items":[]}},)"),
            std::string::npos);
}

TEST(StoredInterface, StringsEscapeOnlyQuotesBackslashesAndControls) {
  Interface document = workspace_interface();
  document.name =
      "a\"b\\c\nd\x01"
      "e\x07\x7f/\xC3\xA9\t\b\f\r";
  const std::string text = text_of(document);
  EXPECT_NE(text.find(R"("name":"a\"b\\c\nd\u0001e\u0007)"
                      "\x7f/\xC3\xA9"
                      R"(\t\b\f\r")"),
            std::string::npos)
      << text;
}

TEST(StoredInterface, KeptNumbersKeepTheirDigitsAndFloatsKeepAFraction) {
  Interface document = workspace_interface();
  InterfaceBlock kept;
  kept.id = "b0";
  kept.title = "Map";
  kept.position = 4;
  kept.content = UnsupportedContent{*platform::json::parse(R"({"kind":"map","id":"x","zoom":1.50})")};
  document.pages[0].blocks = {kept, chart_block(5)};
  const std::string text = text_of(document);
  EXPECT_NE(text.find(R"({"kind":"map","id":"b0","zoom":1.50,"title":"Map","position":4})"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("expression":{"kind":"number","value":5.0})"), std::string::npos) << text;
  EXPECT_NE(text.find(R"({"display":null,"query":{"source":)"), std::string::npos) << text;
}

TEST(StoredInterface, ABlockThatCannotBeWrittenStopsTheWrite) {
  Interface document = workspace_interface();
  document.pages[0].blocks = {chart_block(std::numeric_limits<double>::infinity())};
  std::string out;
  EXPECT_EQ(serialize_interface(document, out).error(), "aggregate number must be finite");

  InterfaceBlock broken;
  broken.content = UnsupportedContent{platform::json::Value(platform::json::Array{})};
  document.pages[0].blocks = {broken};
  EXPECT_EQ(serialize_interface(document, out).error(), "interface block must be an object");
}

TEST(StoredInterface, SerializeAppendsToTheBuffer) {
  std::string out = "[";
  ASSERT_TRUE(serialize_interface(workspace_interface(), out).has_value());
  EXPECT_TRUE(out.starts_with("[{\"id\":\"i1\""));
  EXPECT_TRUE(out.ends_with("}"));
}

TEST(StoredInterface, SyncDocumentsAreLimitedTo32768Bytes) {
  Interface document = workspace_interface();
  document.name.clear();
  const std::size_t base = text_of(document).size();
  document.name.assign(kMaxSyncInterfaceBytes - base, 'a');
  auto fits = sync_interface_document(document);
  ASSERT_TRUE(fits.has_value());
  EXPECT_EQ(fits->size(), 32768u);

  document.name.push_back('a');
  EXPECT_EQ(sync_interface_document(document).error(), model::ModelError::invalid_value("sync payload json"));

  document.name = "x";
  document.pages[0].blocks = {chart_block(std::numeric_limits<double>::quiet_NaN())};
  EXPECT_EQ(sync_interface_document(document).error(), model::ModelError::invalid_value("interface"));
}

}  // namespace
}  // namespace korvell::storage
