#include <gtest/gtest.h>

#include <thread>

#include "storage/tables/views/interface_store.hpp"
#include "views_store_fixture.hpp"

namespace korvell::storage {
namespace {

class InterfaceStoreTest : public testing::WorkspaceFixture {
 protected:
  contract::Interface document(const std::string& id, const std::string& name = "Sales", std::string text = "Hello") {
    contract::InterfaceBlock block;
    block.id = "block_1";
    block.title = "Note";
    block.content = contract::TextContent{std::move(text)};
    contract::InterfacePage page;
    page.id = "page_1";
    page.name = "Overview";
    page.blocks.push_back(block);
    contract::Interface doc;
    doc.id = id;
    doc.workspace_id = workspace();
    doc.table_id = table_id_;
    doc.name = name;
    doc.pages.push_back(page);
    return doc;
  }
  CommitRecord iface_commit(const std::string& message = "Save dashboard") {
    return prepare_change(store(),
                          ChangeSpec{message, CommitKind::ViewChanged, {}, {}, ChangeOrigin::User, RestorePoint::Skip})
        .value();
  }
  Result<LoadedInterface> save(const contract::Interface& doc, std::optional<std::string> revision) {
    return save_interface(store(), workspace(), doc, revision, iface_commit());
  }
};

TEST_F(InterfaceStoreTest, RevisionPreconditions) {
  EXPECT_EQ(save(document("iface_a"), std::string("\"i_x\"")).error(), ModelError::InvalidValue{"interface revision"});
  auto first = save(document("iface_a"), std::nullopt);
  ASSERT_TRUE(first.has_value()) << first.error().message();
  EXPECT_EQ(first->revision.size(), 68u);
  EXPECT_TRUE(first->revision.starts_with("\"i_"));
  EXPECT_EQ(save(document("iface_a"), std::nullopt).error(), ModelError::InvalidValue{"interface revision"});

  // Two editors read the same revision; the second write is refused until it reloads.
  std::string read = first->revision;
  auto one = save(document("iface_a", "Sales 2024"), read);
  ASSERT_TRUE(one.has_value());
  EXPECT_NE(one->revision, read);
  EXPECT_EQ(save(document("iface_a", "Sales by rep"), read).error(), ModelError::InvalidValue{"interface revision"});
  auto fresh = load_interface(store(), workspace(), "iface_a").value();
  EXPECT_EQ(fresh.revision, one->revision);
  EXPECT_EQ(fresh.interface.name, "Sales 2024");
  ASSERT_TRUE(save(document("iface_a", "Sales by rep"), fresh.revision).has_value());
}

TEST_F(InterfaceStoreTest, UnchangedSaveKeepsTheRevisionAndWritesACommit) {
  auto first = save(document("iface_a"), std::nullopt).value();
  std::this_thread::sleep_for(std::chrono::milliseconds(3));
  auto again = save(document("iface_a"), first.revision).value();
  EXPECT_EQ(again.revision, first.revision);
  EXPECT_GT(again.updated_at_utc_ms, first.updated_at_utc_ms);
  EXPECT_EQ(count("SELECT COUNT(*) FROM commits WHERE message = 'Save dashboard'"), 2);
  // Key order and spacing of the stored text do not change the revision.
  ASSERT_TRUE(db().exec("UPDATE local_interfaces SET definition_json = json_pretty(definition_json)"));
  EXPECT_EQ(load_interface(store(), workspace(), "iface_a")->revision, first.revision);
}

TEST_F(InterfaceStoreTest, LimitsAndOwnership) {
  // Text blocks hold at most 16384 bytes each: fill the document through two.
  auto sized = [&](std::size_t first, std::size_t second) {
    auto d = document("iface_size", "Sized", std::string(first, 'x'));
    auto extra = d.pages[0].blocks[0];
    extra.id = "block_2";
    extra.content = contract::TextContent{std::string(second, 'y')};
    d.pages[0].blocks.push_back(extra);
    return d;
  };
  auto probe = save(sized(0, 0), std::nullopt).value();
  std::size_t size = static_cast<std::size_t>(
      count("SELECT length(CAST(definition_json AS BLOB)) FROM local_interfaces WHERE id = 'iface_size'"));
  std::size_t room = kMaxInterfaceJsonBytes - size;
  auto stored = save(sized(16000, room - 16000), probe.revision);
  ASSERT_TRUE(stored.has_value()) << stored.error().message();
  EXPECT_EQ(count("SELECT length(CAST(definition_json AS BLOB)) FROM local_interfaces WHERE id = 'iface_size'"), 32768);
  EXPECT_EQ(save(sized(16000, room - 16000 + 1), stored->revision).error(), ModelError::InvalidValue{"interface json"});

  auto foreign = document("iface_b");
  foreign.workspace_id = "ws_other";
  EXPECT_EQ(save(foreign, std::nullopt).error(), ModelError::InvalidValue{"interface workspace"});
  auto elsewhere = document("iface_c");
  elsewhere.table_id = "table_elsewhere";
  EXPECT_EQ(save(elsewhere, std::nullopt).error(), ModelError::InvalidValue{"table"});

  for (int i = 1; i < 200; ++i) {
    ASSERT_TRUE(
        run_sql(db(),
                "INSERT INTO local_interfaces (id, workspace_id, table_id, container_id, name, definition_json, "
                "created_at_utc_ms, updated_at_utc_ms) VALUES (?1, ?2, NULL, NULL, 'x', '{}', 1, 1)",
                "iface_fill_" + std::to_string(i), workspace()));
  }
  EXPECT_EQ(save(document("iface_201"), std::nullopt).error(), ModelError::InvalidValue{"interface count"});
  EXPECT_TRUE(save(document("iface_size"), stored->revision).has_value());
}

TEST_F(InterfaceStoreTest, LoadingAndListing) {
  EXPECT_EQ(load_interface(store(), workspace(), "iface_none").error(), ModelError::InvalidValue{"interface"});
  EXPECT_EQ(load_interface(store(), " ", "iface_none").error(), ModelError::EmptyValue{"project"});
  EXPECT_EQ(load_interface(store(), workspace(), "").error(), ModelError::EmptyValue{"interface"});
  EXPECT_EQ(list_table_interfaces(store(), workspace(), std::string(" ")).error(), ModelError::EmptyValue{"table"});
  for (auto [id, name] : std::vector<std::pair<std::string, std::string>>{
           {"iface_3", "b"}, {"iface_2", "B"}, {"iface_1", "a"}, {"iface_0", "b"}}) {
    ASSERT_TRUE(save(document(id, name), std::nullopt).has_value());
  }
  std::vector<std::string> order;
  auto listed = list_table_interfaces(store(), workspace(), std::nullopt).value();
  for (const auto& s : listed) order.push_back(s.id);
  EXPECT_EQ(order, (std::vector<std::string>{"iface_2", "iface_1", "iface_0", "iface_3"}));
  EXPECT_EQ(list_table_interfaces(store(), workspace(), table_id_)->size(), 4u);
  ASSERT_TRUE(db().exec("UPDATE local_interfaces SET definition_json = '{\"id\":1}' WHERE id = 'iface_0'"));
  EXPECT_EQ(load_interface(store(), workspace(), "iface_0").error(), ModelError::StorageFailed{});
  ASSERT_TRUE(delete_table(store(), table_id_).has_value());
  EXPECT_TRUE(list_table_interfaces(store(), workspace(), std::nullopt)->empty());
}

TEST_F(InterfaceStoreTest, BlockProblemsOnLoad) {
  auto doc = document("iface_p");
  contract::InterfaceBlock table_block;
  table_block.id = "block_t";
  table_block.title = "Rows";
  table_block.position = 1;
  std::string other = create_table_command(store(), std::string("Other")).value();
  contract::TableBlockSource source;
  source.table_id = other;
  table_block.content = contract::TableContent{source};
  doc.pages[0].blocks.push_back(table_block);
  auto saved = save(doc, std::nullopt);
  ASSERT_TRUE(saved.has_value()) << saved.error().message();
  EXPECT_TRUE(saved->problems.empty());
  ASSERT_TRUE(delete_table(store(), other).has_value());
  ASSERT_TRUE(
      db().exec("UPDATE local_interfaces SET definition_json = json_insert(definition_json, "
                "'$.pages[0].blocks[#]', json('{\"id\":\"block_x\",\"title\":\"X\",\"position\":2,"
                "\"kind\":\"hologram\",\"depth\":3}'))"));
  auto loaded = load_interface(store(), workspace(), "iface_p").value();
  EXPECT_EQ(loaded.problems,
            (std::vector<BlockProblem>{{"page_1", "block_t", "table was deleted"},
                                       {"page_1", "block_x", "block type is not supported by this version"}}));
  // Once the block over the deleted table goes, the unknown block is written
  // back as it was read.
  auto kept = loaded.interface;
  kept.pages[0].blocks.erase(kept.pages[0].blocks.begin() + 1);
  auto resaved = save(kept, loaded.revision);
  ASSERT_TRUE(resaved.has_value()) << resaved.error().message();
  EXPECT_EQ(text("SELECT json_extract(definition_json, '$.pages[0].blocks[1].kind') FROM local_interfaces"),
            "hologram");
  EXPECT_EQ(text("SELECT json_extract(definition_json, '$.pages[0].blocks[1].depth') FROM local_interfaces"), "3");
  EXPECT_EQ(save(loaded.interface, resaved->revision).error(), ModelError::InvalidValue{"table"});
}

TEST_F(InterfaceStoreTest, RemovalAndSync) {
  auto saved = save(document("iface_a"), std::nullopt).value();
  EXPECT_TRUE(outbox().empty());
  EXPECT_EQ(remove_interface(store(), workspace(), "iface_a", "\"i_stale\"", iface_commit("Delete dashboard")).error(),
            ModelError::InvalidValue{"interface revision"});
  EXPECT_EQ(
      remove_interface(store(), workspace(), "iface_zz", saved.revision, iface_commit("Delete dashboard")).error(),
      ModelError::InvalidValue{"interface revision"});
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_interfaces"), 1);

  bind_cloud();
  CommitRecord saving = iface_commit();
  auto resaved = save_interface(store(), workspace(), document("iface_a", "Renamed"), saved.revision, saving).value();
  CommitRecord removing = iface_commit("Delete dashboard");
  ASSERT_TRUE(remove_interface(store(), workspace(), "iface_a", resaved.revision, removing).has_value());
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_interfaces"), 0);
  auto rows = outbox();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].id, saving.id + "_op0");
  EXPECT_EQ(text_of(*rows[0].operation.get("payload"), "kind"), "upsert_interface");
  EXPECT_EQ(text_of(*rows[0].operation.get("payload")->get("interface"), "name"), "Renamed");
  EXPECT_EQ(rows[1].id, removing.id + "_op0");
  EXPECT_EQ(text_of(*rows[1].operation.get("payload"), "interface_id"), "iface_a");
  EXPECT_EQ(text_of(rows[1].operation, "table_id"), table_id_);
}

}  // namespace
}  // namespace korvell::storage
