#include <gtest/gtest.h>

#include "storage/tables/fields/formula_columns.hpp"
#include "storage/tables/fields/stored_formula_copies.hpp"
#include "views_store_fixture.hpp"

namespace korvell::storage {
namespace {

using formula::FormulaOutputType;
using model::FieldType;

class StoredCopyTest : public testing::WorkspaceFixture {
 protected:
  void SetUp() override {
    WorkspaceFixture::SetUp();
    add_field("f_price", "Price", FieldType::Number{});
    add_field("f_note", "Note");
    add_record("rec_a", {{"f_price", "5"}, {"f_note", R"("x")"}});
    add_record("rec_b", {{"f_note", R"("")"}});
  }
  std::string cell(const std::string& record, const std::string& field) {
    return text("SELECT json(fields -> '$." + field + "') FROM local_record_data WHERE record_id = '" + record + "'")
        .value_or("<none>");
  }
  const FieldDef field_labelled(const std::string& label) {
    for (const auto& f : schema().fields) {
      if (f.label == label) return f;
    }
    ADD_FAILURE() << "no field " << label;
    return {};
  }
};

TEST_F(StoredCopyTest, DuplicateSitsRightOfTheFormulaWithItsValues) {
  auto total =
      create_formula_column(store(), table_id_, "Total", "{Price} * 2", {}, FormulaOutputType::Currency).value();
  add_field("f_total2", "Total 2");
  bind_cloud();
  auto copy = duplicate_as_stored_field(store(), table_id_, total.field_id, std::nullopt);
  ASSERT_TRUE(copy.has_value()) << copy.error().message();
  FieldDef stored = field_labelled("Total 3");
  EXPECT_EQ(stored.id, copy->field_id);
  ASSERT_TRUE(stored.type.is<FieldType::Number>());
  EXPECT_TRUE(stored.type.get_if<FieldType::Number>()->format.currency.has_value());
  EXPECT_EQ(count("SELECT position FROM local_fields WHERE id = '" + copy->field_id + "'"), 4);
  EXPECT_EQ(count("SELECT position FROM local_fields WHERE id = 'f_total2'"), 5);
  EXPECT_EQ(cell("rec_a", copy->field_id), "10");
  EXPECT_EQ(cell("rec_b", copy->field_id), "<none>");  // the formula yields nothing there
  EXPECT_EQ(
      text("SELECT json_extract(summary_json, '$.cells_updated') FROM commits WHERE id = '" + copy->commit_id + "'"),
      "1");
  std::vector<std::string> kinds;
  for (const auto& row : outbox()) kinds.push_back(text_of(*row.operation.get("payload"), "kind"));
  EXPECT_EQ(kinds, (std::vector<std::string>{"upsert_field", "upsert_field", "upsert_cells"}));
}

TEST_F(StoredCopyTest, OutputTypeChoosesTheStoredType) {
  auto total = create_formula_column(store(), table_id_, "Total", "{Price} * 2", {}, std::nullopt).value();
  auto as_text = duplicate_as_stored_field(store(), table_id_, total.field_id, FormulaOutputType::Text).value();
  EXPECT_TRUE(field_labelled("Total 2").type.is<FieldType::Text>());
  EXPECT_EQ(cell("rec_a", as_text.field_id), R"("10")");
  model::FormulaDefinition unknown;
  unknown.expression = "{f_missing}";
  EXPECT_TRUE(stored_type_for_formula(unknown, schema().fields, std::nullopt).is<FieldType::Text>());
  model::FormulaDefinition dated;
  dated.expression = "1";
  EXPECT_EQ(stored_type_for_formula(dated, schema().fields, FormulaOutputType::DateTime),
            FieldType(FieldType::Date{model::DateOptions{false, std::nullopt, true, std::nullopt}}));
}

TEST_F(StoredCopyTest, ConvertInPlaceWritesEveryRow) {
  auto total = create_formula_column(store(), table_id_, "Total", "{Price} * 2", {}, std::nullopt).value();
  bind_cloud();
  auto converted = convert_to_stored_field(store(), table_id_, total.field_id);
  ASSERT_TRUE(converted.has_value()) << converted.error().message();
  FieldDef field = field_labelled("Total");
  EXPECT_TRUE(field.type.is<FieldType::Number>());
  EXPECT_EQ(cell("rec_a", total.field_id), "10");
  EXPECT_EQ(cell("rec_b", total.field_id), "<none>");
  auto rows = outbox();
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(text_of(*rows[0].operation.get("payload"), "kind"), "upsert_field");
  EXPECT_EQ(convert_to_stored_field(store(), table_id_, "f_price").error(), ModelError::InvalidValue{"formula field"});
  EXPECT_EQ(duplicate_as_stored_field(store(), table_id_, "f_none", std::nullopt).error(),
            ModelError::InvalidValue{"field"});
  EXPECT_EQ(convert_to_stored_field(store(), " ", "f_price").error(), ModelError::EmptyValue{"table"});
}

}  // namespace
}  // namespace korvell::storage
