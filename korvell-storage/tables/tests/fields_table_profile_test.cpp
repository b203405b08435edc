#include <gtest/gtest.h>

#include "storage/tables/fields/json_column_shape.hpp"
#include "storage/tables/fields/table_profile.hpp"
#include "table_methods_test_rows.hpp"

namespace korvell::storage {
namespace {

using model::CellValue;
using model::FieldType;
using testing::add_row;
using testing::text;
using K = model::FieldSemantic;

class ProfileStore : public ::testing::Test {
 protected:
  const FieldProfile& field(const TableProfile& p, const std::string& id) {
    for (const auto& f : p.fields) {
      if (f.id == id) return f;
    }
    throw std::runtime_error("no field " + id);
  }
  WorkspaceStore store_ = testing::memory_store();
};

TEST_F(ProfileStore, KindsFillAndMaskedSamples) {
  model::UrlOptions linkedin;
  linkedin.linkedin_canonical = true;
  auto plan = testing::make_table(
      store_, "Leads",
      {testing::field("f_mail", "Work Email"), testing::field("f_note", "Notes"),
       testing::field("f_phone", "Phone", FieldType::Phone{}), testing::field("f_zip", "Zip", FieldType::Number{}),
       testing::field("f_city", "City", FieldType::Number{}), testing::field("f_country", "Country"),
       testing::field("f_region", "Notes 2"), testing::field("f_li", "Company LinkedIn URL", FieldType::Url{linkedin}),
       testing::field("f_json", "Data", FieldType::Json{})});
  add_row(store_, plan.id, "r1",
          {{"f_mail", text("ann@acme.com")},
           {"f_note", text("see me @ the office")},
           {"f_phone", text("+1 555 0100 23")},
           {"f_country", text("CA")},
           {"f_region", text("CA")},
           {"f_json", CellValue::json(R"({"a":{"b":1},"c":[{"d":"x"}],"e":null,"f":2,"g":3,"h":4,"i":5,"j":6})")}});
  add_row(store_, plan.id, "r2",
          {{"f_mail", text("bob@acme.com")},
           {"f_note", text("a@word")},
           {"f_country", text("NY")},
           {"f_region", text("NY")}});
  add_row(store_, plan.id, "r3",
          {{"f_mail", text("ann@acme.com")}, {"f_country", text("TX")}, {"f_region", text("TX")}});
  add_row(store_, plan.id, "r4", {{"f_mail", text("cy@acme.com")}});
  auto profile = profile_table(store_, plan.id);
  ASSERT_TRUE(profile) << profile.error().message();
  EXPECT_EQ(profile->record_count, 4u);
  EXPECT_EQ(profile->more_fields, 0u);
  const auto& mail = field(*profile, "f_mail");
  EXPECT_EQ(mail.kind, K::Email);
  EXPECT_EQ(mail.fill, 1.0);
  EXPECT_EQ(mail.samples, (std::vector<std::string>{"a***@acme.com", "b***@acme.com"}));
  const auto& note = field(*profile, "f_note");
  EXPECT_EQ(note.fill, 0.5);
  EXPECT_EQ(note.samples, (std::vector<std::string>{"see me @ the office", "a***@word"}));
  EXPECT_EQ(field(*profile, "f_phone").samples, (std::vector<std::string>{"***23"}));
  EXPECT_EQ(field(*profile, "f_zip").kind, K::Zip);
  EXPECT_EQ(field(*profile, "f_city").kind, std::nullopt);
  EXPECT_EQ(field(*profile, "f_country").kind, K::Country);
  EXPECT_EQ(field(*profile, "f_country").fill, 0.75);
  EXPECT_EQ(field(*profile, "f_region").kind, K::State);
  EXPECT_EQ(field(*profile, "f_li").kind, K::CompanyLinkedinUrl);
  const auto& json = field(*profile, "f_json");
  EXPECT_EQ(json.kind, std::nullopt);
  EXPECT_EQ(json.paths, (std::vector<std::string>{"/a/b", "/c/0/d", "/e", "/f", "/g", "/h"}));
}

TEST_F(ProfileStore, BoundsFieldsAndHandlesEmptyTables) {
  std::vector<FieldDef> extra;
  for (int i = 1; i < 75; ++i) extra.push_back(testing::field("f" + std::to_string(i), "Field " + std::to_string(i)));
  auto wide = testing::make_table(store_, "Wide", extra);
  auto profile = profile_table(store_, wide.id);
  ASSERT_TRUE(profile);
  EXPECT_EQ(profile->fields.size(), 60u);
  EXPECT_EQ(profile->more_fields, 15u);
  EXPECT_EQ(profile->record_count, 0u);
  EXPECT_EQ(profile->fields[0].fill, 0.0);
  EXPECT_TRUE(profile->fields[0].samples.empty());
  EXPECT_EQ(profile_table(store_, "table_none").error(), ModelError(ModelError::InvalidValue{"table"}));

  auto thirds = testing::make_table(store_, "Thirds", {testing::field("f_x", "X")});
  add_row(store_, thirds.id, "t1", {{"f_x", text("a")}});
  add_row(store_, thirds.id, "t2", {{"f_x", text("a")}});
  add_row(store_, thirds.id, "t3", {{"f_x", text(std::string(40, 'z'))}});
  auto p = profile_table(store_, thirds.id);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->fields[1].fill, 1.0);
  EXPECT_EQ(p->fields[1].samples, (std::vector<std::string>{"a", std::string(32, 'z') + "\xE2\x80\xA6"}));
  EXPECT_EQ(p->fields[0].fill, 0.0);
}

TEST(JsonColumnShape, MergesRowsAndMarksDisagreement) {
  std::vector<RecordRow> rows = {
      {"r1", "t", 0, {{"j", CellValue::json(R"({"a":1,"b":{"c":"x"}})")}}},
      {"r2", "t", 1, {{"j", CellValue::json(R"({"a":"one","d":[true]})")}}},
      {"r3", "t", 2, {{"j", CellValue::text("plain")}}},
  };
  auto shape = json_column_shape("j", rows);
  ASSERT_TRUE(shape);
  EXPECT_EQ(*shape, (std::vector<ShapeEntry>{
                        {"/a", "mixed"}, {"/b", "object"}, {"/b/c", "string"}, {"/d", "array"}, {"/d/0", "boolean"}}));
}

}  // namespace
}  // namespace korvell::storage
