#include <gtest/gtest.h>

#include <functional>

#include "storage/tables/views/interface_checks.hpp"
#include "storage/tables/views/interface_store.hpp"
#include "views_store_fixture.hpp"

namespace korvell::storage {
namespace {

using contract::InterfaceBlock;

class InterfaceChecksTest : public testing::WorkspaceFixture {
 protected:
  void SetUp() override {
    WorkspaceFixture::SetUp();
    add_field("f_amount", "Amount", model::FieldType::Number{});
  }
  static InterfaceBlock text_block(const std::string& id, std::string text = "note") {
    InterfaceBlock block;
    block.id = id;
    block.title = "Title";
    block.content = contract::TextContent{std::move(text)};
    return block;
  }
  InterfaceBlock table_block(const std::string& id) {
    InterfaceBlock block;
    block.id = id;
    block.title = "Rows";
    contract::TableBlockSource source;
    source.table_id = table_id_;
    block.content = contract::TableContent{source};
    return block;
  }
  contract::Interface doc() {
    contract::InterfacePage page;
    page.id = "page_1";
    page.name = "Main";
    page.blocks = {text_block("block_1")};
    return contract::Interface{"iface_1", workspace(), table_id_, std::nullopt, "Board", {page}};
  }
  Result<void> check(const contract::Interface& d) {
    InterfaceCheckContext context{store(), workspace(), {}};
    return validate_interface_document(d, std::nullopt, context);
  }
};

TEST_F(InterfaceChecksTest, DocumentRules) {
  using Edit = std::function<void(contract::Interface&)>;
  struct Case {
    std::string name;
    Edit edit;
    std::optional<std::string> subject;  // none: passes
  };
  const std::vector<Case> cases = {
      {"no pages", [](auto& d) { d.pages.clear(); }, std::nullopt},
      {"nine pages",
       [](auto& d) {
         for (int i = 2; i <= 9; ++i) {
           auto p = d.pages[0];
           p.id = "page_" + std::to_string(i);
           d.pages.push_back(p);
         }
       },
       "interface pages"},
      {"repeated page id", [](auto& d) { d.pages.push_back(d.pages[0]); }, "interface page id"},
      {"25 blocks",
       [](auto& d) {
         for (int i = 2; i <= 25; ++i) d.pages[0].blocks.push_back(text_block("block_" + std::to_string(i)));
       },
       "interface blocks"},
      {"repeated block id", [](auto& d) { d.pages[0].blocks.push_back(text_block("block_1")); }, "interface block id"},
      {"64-character name", [](auto& d) { d.name = std::string(64, 'n'); }, std::nullopt},
      {"65-character name", [](auto& d) { d.name = std::string(65, 'n'); }, "interface name"},
      {"blank name", [](auto& d) { d.name = "   "; }, "interface name"},
      {"name with U+0085",
       [](auto& d) {
         d.name =
             "a\xC2\x85"
             "b";
       },
       "interface name"},
      {"title with a tab", [](auto& d) { d.pages[0].blocks[0].title = "a\tb"; }, "interface name"},
      {"layout at the edge",
       [](auto& d) {
         d.pages[0].blocks[0].layout = contract::BlockLayout{5, 1, 12, 8, false};
       },
       std::nullopt},
      {"layout too wide",
       [](auto& d) {
         d.pages[0].blocks[0].layout = contract::BlockLayout{1, 1, 13, 1, false};
       },
       "block layout"},
      {"layout column 0",
       [](auto& d) {
         d.pages[0].blocks[0].layout = contract::BlockLayout{0, 1, 1, 1, false};
       },
       "block layout"},
      {"text of 16384 bytes", [](auto& d) { d.pages[0].blocks[0] = text_block("block_1", std::string(16384, 't')); },
       std::nullopt},
      {"text of 16385 bytes", [](auto& d) { d.pages[0].blocks[0] = text_block("block_1", std::string(16385, 't')); },
       "interface text"},
      {"text with NUL", [](auto& d) { d.pages[0].blocks[0] = text_block("block_1", std::string("a\0b", 3)); },
       "interface text"},
      {"new unsupported block",
       [](auto& d) {
         d.pages[0].blocks[0].content = contract::UnsupportedContent{platform::json::Value(platform::json::Object{})};
       },
       "unsupported interface block"},
      {"negative position", [](auto& d) { d.pages[0].position = -1; }, "interface position"},
      {"dashboard with a source table", [this](auto& d) { d.pages[0].source_table_id = table_id_; },
       "page source table"},
      {"explorer without a source table", [](auto& d) { d.pages[0].page_type = contract::PageType::RecordExplorer; },
       "page source table"},
      {"bad workspace id", [](auto& d) { d.workspace_id = "bad id"; }, "workspace"},
  };
  for (const auto& c : cases) {
    auto d = doc();
    c.edit(d);
    auto result = check(d);
    if (c.subject) {
      ASSERT_FALSE(result.has_value()) << c.name;
      EXPECT_EQ(result.error(), ModelError::InvalidValue{*c.subject}) << c.name;
    } else {
      EXPECT_TRUE(result.has_value()) << c.name << ": " << result.error().message();
    }
  }
}

TEST_F(InterfaceChecksTest, BlocksMustFitTheirTables) {
  auto d = doc();
  d.pages[0].blocks.push_back(table_block("block_t"));
  EXPECT_TRUE(check(d).has_value());

  auto with_field = [&](std::vector<std::string> ids) {
    auto copy = d;
    std::get<contract::TableContent>(copy.pages[0].blocks[1].content).source.field_ids = std::move(ids);
    return copy;
  };
  EXPECT_TRUE(check(with_field({"f_amount"})).has_value());
  EXPECT_EQ(check(with_field({"f_gone"})).error(), ModelError::InvalidValue{"interface table field"});
  EXPECT_EQ(check(with_field({"f_amount", "f_amount"})).error(), ModelError::InvalidValue{"interface table field"});

  auto viewed = with_field({});
  std::get<contract::TableContent>(viewed.pages[0].blocks[1].content).source.source_view_id =
      "view_default_" + table_id_;
  EXPECT_EQ(check(viewed).error(), ModelError::InvalidValue{"interface table source"});
  auto stranger = with_field({"f_amount"});
  std::get<contract::TableContent>(stranger.pages[0].blocks[1].content).source.source_view_id = "view_elsewhere";
  EXPECT_EQ(check(stranger).error(), ModelError::InvalidValue{"interface source view"});

  auto missing = d;
  std::get<contract::TableContent>(missing.pages[0].blocks[1].content).source.table_id = "table_none";
  EXPECT_EQ(check(missing).error(), ModelError::InvalidValue{"table"});
}

TEST_F(InterfaceChecksTest, FilterControlsAndSections) {
  auto d = doc();
  d.pages[0].blocks.push_back(table_block("block_t"));
  InterfaceBlock control;
  control.id = "block_f";
  control.title = "Filter";
  control.content = contract::FilterControlContent{{{"block_t", table_id_}}, {}};
  d.pages[0].blocks.push_back(control);
  EXPECT_TRUE(check(d).has_value());

  auto to_text = d;
  std::get<contract::FilterControlContent>(to_text.pages[0].blocks[2].content).bindings[0].block_id = "block_1";
  EXPECT_EQ(check(to_text).error(), ModelError::InvalidValue{"interface filter binding"});

  InterfaceBlock section;
  section.id = "block_s";
  section.title = "Group";
  section.content = contract::SectionContent{};
  auto sectioned = d;
  sectioned.pages[0].blocks.push_back(section);
  sectioned.pages[0].blocks[1].section_id = "block_s";
  EXPECT_TRUE(check(sectioned).has_value());
  sectioned.pages[0].blocks[1].section_id = "block_1";
  EXPECT_EQ(check(sectioned).error(), ModelError::InvalidValue{"interface section"});
  sectioned.pages[0].blocks[1].section_id = std::nullopt;
  sectioned.pages[0].blocks[3].section_id = "block_s";
  EXPECT_EQ(check(sectioned).error(), ModelError::InvalidValue{"interface section"});
}

TEST_F(InterfaceChecksTest, ChartSeries) {
  contract::ChartContent chart;
  chart.query.metrics.resize(1);
  contract::BlockDisplay display;
  display.chart_kind = contract::ChartKind::Kpi;
  display.series = {contract::BlockSeries{}};
  display.series[0].label = "Total";
  EXPECT_TRUE(validate_chart_series(display, chart).has_value());
  chart.query.metrics.resize(2);
  EXPECT_EQ(validate_chart_series(display, chart).error(), ModelError::InvalidValue{"kpi metrics"});
  display.chart_kind = contract::ChartKind::Bar;
  EXPECT_EQ(validate_chart_series(display, chart).error(), ModelError::InvalidValue{"chart series"});
  display.series.push_back(display.series[0]);
  EXPECT_EQ(validate_chart_series(display, chart).error(), ModelError::InvalidValue{"series label"});
  display.series[1].label = "Other";
  display.series[1].palette_slot = 4;
  EXPECT_TRUE(validate_chart_series(display, chart).has_value());
  display.series[1].palette_slot = 5;
  EXPECT_EQ(validate_chart_series(display, chart).error(), ModelError::InvalidValue{"series palette slot"});
  display.series[1].palette_slot = std::nullopt;
  struct Case {
    contract::ValueFormat format;
    std::optional<std::string> subject;
  };
  const std::vector<Case> formats = {
      {contract::NumberValueFormat{20}, std::nullopt},
      {contract::NumberValueFormat{21}, "format precision"},
      {contract::CurrencyValueFormat{"EUR", 2}, std::nullopt},
      {contract::CurrencyValueFormat{"eur", 2}, "format currency"},
      {contract::CurrencyValueFormat{"EURO", 2}, "format currency"},
  };
  for (const auto& f : formats) {
    display.series[1].format = f.format;
    auto result = validate_chart_series(display, chart);
    if (f.subject) {
      EXPECT_EQ(result.error(), ModelError::InvalidValue{*f.subject});
    } else {
      EXPECT_TRUE(result.has_value());
    }
  }
}

TEST_F(InterfaceChecksTest, UpdatesKeepTheirIdentity) {
  InterfaceCheckContext context{store(), workspace(), {}};
  auto stored = doc();
  auto moved = doc();
  moved.id = "iface_2";
  EXPECT_EQ(validate_interface_update(moved, stored, context).error(), ModelError::InvalidValue{"interface identity"});
}

}  // namespace
}  // namespace korvell::storage
