#include <gtest/gtest.h>

#include "platform/json/write.hpp"
#include "storage/tables/reads/json_lookup_reads.hpp"
#include "views_store_fixture.hpp"

namespace korvell::storage {
namespace {

namespace json = platform::json;

class JsonReadsTest : public testing::WorkspaceFixture {
 protected:
  void SetUp() override {
    WorkspaceFixture::SetUp();
    add_field("f_json", "Payload", model::FieldType::Json{});
  }
  // A JSON cell is stored as a string holding the document text.
  void json_record(const std::string& id, const std::string& document) {
    add_record(id, {{"f_json", json::write(json::Value(document))}});
  }
  Result<JsonPathExtract> extract(std::string_view path, std::int64_t limit, std::int64_t offset = 0) {
    return extract_json_path_values(store(), table_id_, "f_json", path, model::FilterSpec{}, limit, offset);
  }
};

TEST_F(JsonReadsTest, ExtractionPagesClipsAndCountsMissingValues) {
  json_record("r000", R"({"email":")" + std::string(300, 'a') + R"("})");
  json_record("r001", R"({"email":")" + std::string(301, 'b') + R"("})");
  json_record("r002", R"({"other":1})");
  add_record("r003", {});
  auto page = extract("/email", 10).value();
  ASSERT_EQ(page.values.size(), 2u);
  EXPECT_EQ(page.values[0].second.as_string().size(), 300u);
  EXPECT_EQ(page.values[1].second.as_string(), std::string(300, 'b') + "…");
  EXPECT_EQ(page.clipped, 1u);
  EXPECT_EQ(page.missing, 2u);
  EXPECT_FALSE(page.truncated);
  EXPECT_EQ(page.next_offset, std::nullopt);

  auto first = extract("/email", 1).value();
  EXPECT_TRUE(first.truncated);
  EXPECT_EQ(first.next_offset, 1);
  EXPECT_EQ(extract("/email", 2, 1)->values[0].first, "r001");
}

TEST_F(JsonReadsTest, ExtractionRefusals) {
  add_field("f_text", "Text");
  EXPECT_EQ(extract("/a", 0).error(), ModelError::InvalidValue{"extract limit"});
  EXPECT_EQ(extract("/a", 201).error(), ModelError::InvalidValue{"extract limit"});
  EXPECT_EQ(extract("/a", 5, -1).error(), ModelError::InvalidValue{"offset"});
  EXPECT_EQ(extract("a", 5).error(), ModelError::InvalidValue{"json path"});
  EXPECT_EQ(extract_json_path_values(store(), table_id_, "f_text", "/a", {}, 5, 0).error(),
            ModelError::InvalidValue{"field type"});
  EXPECT_EQ(extract_json_path_values(store(), table_id_, "f_none", "/a", {}, 5, 0).error(),
            ModelError::InvalidValue{"field"});
}

TEST_F(JsonReadsTest, ManyRowsStopAtTheLimit) {
  ASSERT_TRUE(store().write([&]() -> Result<void> {
    for (int i = 0; i < 201; ++i) {
      std::string id = "r" + std::to_string(1000 + i);
      if (auto ok = ensure_record_row(store(), id, table_id_, i, 1, true); !ok) return ok;
    }
    return {};
  }));
  auto page = extract("/x", 200).value();
  EXPECT_TRUE(page.truncated);
  EXPECT_EQ(page.missing, 200u);
  EXPECT_EQ(page.next_offset, 200);
}

TEST_F(JsonReadsTest, InspectingACell) {
  json::Object big;
  for (int i = 0; i < 200; ++i) big.append("k" + std::to_string(i), json::Value(i));
  json_record("r_big", json::write(json::Value(std::move(big))));
  json_record("r_small", R"({"name":"Ann","tags":["a","b"]})");
  auto whole = inspect_cell_json(store(), table_id_, "f_json", "r_big", std::nullopt).value();
  EXPECT_TRUE(whole.truncated);
  EXPECT_EQ(whole.node_count, 150u);
  EXPECT_EQ(whole.top_level_keys.size(), 150u);
  EXPECT_EQ(whole.top_level_keys[0], "/k0");

  auto small = inspect_cell_json(store(), table_id_, "f_json", "r_small", std::nullopt).value();
  EXPECT_FALSE(small.truncated);
  EXPECT_EQ(small.node_count, 4u);
  EXPECT_TRUE(small.top_level_keys.empty());
  EXPECT_EQ(small.nodes[1].children[1].path, "/tags/1");
  auto name = inspect_cell_json(store(), table_id_, "f_json", "r_small", std::string("/name")).value();
  EXPECT_EQ(name.preview, "Ann");
  EXPECT_EQ(name.path, "/name");

  add_record("r_empty", {});
  EXPECT_EQ(inspect_cell_json(store(), table_id_, "f_json", "r_empty", std::nullopt).error(),
            ModelError::InvalidValue{"cell"});
  EXPECT_EQ(inspect_cell_json(store(), table_id_, "f_json", "r_none", std::nullopt).error(),
            ModelError::InvalidValue{"record"});
  EXPECT_EQ(inspect_cell_json(store(), table_id_, "f_json", "r_small", std::string("/gone")).error(),
            ModelError::InvalidValue{"json path"});
}

}  // namespace
}  // namespace korvell::storage
