#include <gtest/gtest.h>

#include <regex>

#include "storage/tables/views/interface_edits.hpp"
#include "storage/tables/views/interface_store.hpp"
#include "views_store_fixture.hpp"

namespace korvell::storage {
namespace {

contract::InterfaceBlock text_block(const std::string& id) {
  contract::InterfaceBlock block;
  block.id = id;
  block.title = "Note " + id;
  block.content = contract::TextContent{"hi"};
  return block;
}

contract::Interface three_pages() {
  auto document = new_interface_document("ws_1", std::nullopt, std::string("Board"), std::nullopt).value();
  document.pages.clear();
  for (int i = 0; i < 3; ++i) {
    contract::InterfacePage page;
    page.id = "page_" + std::to_string(i);
    page.name = "Page " + std::to_string(i);
    page.position = i;
    page.blocks = {text_block("block_" + std::to_string(i))};
    document.pages.push_back(page);
  }
  return document;
}

TEST(InterfaceEditsTest, NewDocumentDefaults) {
  auto document = new_interface_document("ws_1", std::nullopt, std::nullopt, std::nullopt).value();
  EXPECT_EQ(document.name, "Untitled interface");
  ASSERT_EQ(document.pages.size(), 1u);
  EXPECT_EQ(document.pages[0].name, "Overview");
  EXPECT_EQ(document.pages[0].position, 0);
  EXPECT_TRUE(std::regex_match(document.id, std::regex("iface_[0-9a-f]{32}")));
  EXPECT_TRUE(std::regex_match(document.pages[0].id, std::regex("page_[0-9a-f]{32}")));

  EXPECT_EQ(new_interface_document(std::string(65, 'w'), std::nullopt, std::nullopt, std::nullopt).error(),
            ModelError::InvalidValue{"workspace"});
  EXPECT_EQ(new_interface_document("ws.1", std::nullopt, std::nullopt, std::nullopt).error(),
            ModelError::InvalidValue{"workspace"});
  EXPECT_EQ(new_interface_document("ws_1", std::string("t-1"), std::nullopt, std::nullopt).error(),
            ModelError::InvalidValue{"table"});
  std::vector<contract::InterfacePage> nine(9), eight(8);
  EXPECT_EQ(new_interface_document("ws_1", std::nullopt, std::nullopt, nine).error(),
            ModelError::InvalidValue{"interface pages"});
  EXPECT_TRUE(new_interface_document("ws_1", std::nullopt, std::nullopt, eight).has_value());
}

TEST(InterfaceEditsTest, PagesAreRemovedAndRenamed) {
  auto single = new_interface_document("ws_1", std::nullopt, std::nullopt, std::nullopt).value();
  EXPECT_EQ(remove_interface_page(single, single.pages[0].id).error(), ModelError::InvalidValue{"interface pages"});
  auto document = three_pages();
  ASSERT_TRUE(remove_interface_page(document, "page_1").has_value());
  ASSERT_EQ(document.pages.size(), 2u);
  EXPECT_EQ(document.pages[1].id, "page_2");
  EXPECT_EQ(document.pages[1].position, 1);
  EXPECT_EQ(rename_interface_page(document, "page_0", "  ").error(), ModelError::InvalidValue{"interface name"});
  EXPECT_EQ(rename_interface_page(document, "page_9", "New").error(), ModelError::InvalidValue{"interface page"});
  ASSERT_TRUE(rename_interface_page(document, "page_0", " Spaced ").has_value());
  EXPECT_EQ(document.pages[0].name, " Spaced ");
  EXPECT_EQ(document.pages[0].blocks.size(), 1u);
}

TEST(InterfaceEditsTest, MovingBlocksBetweenPages) {
  auto document = three_pages();
  contract::InterfaceBlock section;
  section.id = "block_s";
  section.title = "Section";
  section.content = contract::SectionContent{};
  document.pages[0].blocks.push_back(section);
  document.pages[0].blocks[0].section_id = "block_s";
  auto before = document;
  EXPECT_EQ(move_block_to_page(document, "page_0", "block_0", "page_0").error(),
            ModelError::InvalidValue{"interface page"});
  EXPECT_EQ(move_block_to_page(document, "page_0", "block_s", "page_1").error(),
            ModelError::InvalidValue{"interface section"});
  EXPECT_EQ(move_block_to_page(document, "page_0", "block_x", "page_1").error(),
            ModelError::InvalidValue{"interface block"});
  EXPECT_EQ(document, before);

  ASSERT_TRUE(move_block_to_page(document, "page_0", "block_0", "page_1").has_value());
  const auto& target = document.pages[1].blocks;
  ASSERT_EQ(target.size(), 2u);
  EXPECT_EQ(target.back().id, "block_0");
  EXPECT_EQ(target.back().section_id, std::nullopt);
  EXPECT_EQ(document.pages[0].blocks.size(), 1u);

  for (int i = 0; i < 23; ++i) document.pages[2].blocks.push_back(text_block("fill_" + std::to_string(i)));
  before = document;
  EXPECT_FALSE(move_block_to_page(document, "page_1", "block_1", "page_2").has_value());
  EXPECT_EQ(document, before);
}

class StoredBlockChangeTest : public testing::WorkspaceFixture {};

TEST_F(StoredBlockChangeTest, BlockChangesNeedTheRevisionRead) {
  auto document = new_interface_document(workspace(), table_id_, std::string("Board"), std::nullopt).value();
  auto commit = [&] {
    return prepare_change(
               store(),
               ChangeSpec{"Save dashboard", CommitKind::ViewChanged, {}, {}, ChangeOrigin::User, RestorePoint::Skip})
        .value();
  };
  auto saved = save_interface(store(), workspace(), document, std::nullopt, commit()).value();
  query::InterfaceBlockChange add{query::InterfaceBlockChange::Add{text_block("block_new")}};
  EXPECT_EQ(
      apply_interface_block_change(store(), workspace(), document.id, document.pages[0].id, add, "\"i_old\"", commit())
          .error(),
      ModelError::InvalidValue{"interface revision"});
  auto changed = apply_interface_block_change(store(), workspace(), document.id, document.pages[0].id, add,
                                              saved.revision, commit());
  ASSERT_TRUE(changed.has_value()) << changed.error().message();
  EXPECT_EQ(changed->interface.pages[0].blocks.size(), 1u);
  EXPECT_NE(changed->revision, saved.revision);
  EXPECT_EQ(
      apply_interface_block_change(store(), workspace(), "iface_none", "page_x", add, saved.revision, commit()).error(),
      ModelError::InvalidValue{"interface revision"});
}

}  // namespace
}  // namespace korvell::storage
