#include <gtest/gtest.h>

#include "storage/tables/fields/formula_columns.hpp"
#include "views_store_fixture.hpp"

namespace korvell::storage {
namespace {

using formula::FormulaOutputType;

class FormulaColumnTest : public testing::WorkspaceFixture {
 protected:
  void SetUp() override {
    WorkspaceFixture::SetUp();
    add_field("f_price", "Price", model::FieldType::Number{});
  }
  model::FormulaDefinition definition_of(const std::string& field_id) {
    for (const auto& f : schema().fields) {
      if (f.id == field_id) return f.type.get_if<model::FieldType::Formula>()->definition;
    }
    ADD_FAILURE() << "no field " << field_id;
    return {};
  }
  ColumnChange create(const std::string& label, const std::string& expression,
                      std::optional<FormulaOutputType> output = std::nullopt) {
    auto created = create_formula_column(store(), table_id_, label, expression, {}, output);
    EXPECT_TRUE(created.has_value()) << created.error().message();
    return created.value_or(ColumnChange{});
  }
};

TEST_F(FormulaColumnTest, CreatedColumnsComeLastWithUniqueLabels) {
  auto total = create("Price", "{Price} * 2");
  auto fields = schema().fields;
  EXPECT_EQ(fields.back().id, total.field_id);
  EXPECT_EQ(fields.back().label, "Price 2");
  EXPECT_EQ(definition_of(total.field_id).expression, "{f_price} * 2");
  EXPECT_EQ(text("SELECT json_extract(summary_json, '$.note') FROM commits WHERE id = '" + total.commit_id + "'"),
            "Price 2|formula");
  EXPECT_EQ(create_formula_column(store(), table_id_, std::string(81, 'a'), "1", {}, std::nullopt).error(),
            ModelError::InvalidValue{"field label"});
  EXPECT_TRUE(create_formula_column(store(), table_id_, std::string(80, 'a'), "1", {}, std::nullopt).has_value());
  EXPECT_FALSE(create_formula_column(store(), table_id_, "Bad", "{Nope} + 1", {}, std::nullopt).has_value());
}

TEST_F(FormulaColumnTest, OutputTypeFollowsTheExpressionUnlessItStillFits) {
  auto column = create("Cost", "{Price} * 2", FormulaOutputType::Currency);
  ASSERT_EQ(current_output_type(definition_of(column.field_id)), FormulaOutputType::Currency);
  auto currency = std::get<model::NumberFormat>(*definition_of(column.field_id).format).currency;

  ASSERT_TRUE(update_formula_column(store(), table_id_, column.field_id, "{Price} + 1", {}, std::nullopt).has_value());
  EXPECT_EQ(current_output_type(definition_of(column.field_id)), FormulaOutputType::Currency);
  EXPECT_EQ(std::get<model::NumberFormat>(*definition_of(column.field_id).format).currency, currency);

  ASSERT_TRUE(update_formula_column(store(), table_id_, column.field_id, "\"label\"", {}, std::nullopt).has_value());
  EXPECT_EQ(current_output_type(definition_of(column.field_id)), FormulaOutputType::Text);

  auto refused = update_formula_column(store(), table_id_, column.field_id, "{Price} + 1", {}, FormulaOutputType::Date);
  ASSERT_FALSE(refused.has_value());
  const auto* argument = refused.error().get_if<ModelError::InvalidArgument>();
  ASSERT_NE(argument, nullptr);
  EXPECT_EQ(argument->argument, "output_type");
}

TEST_F(FormulaColumnTest, CyclesAreRefusedWithTheirPath) {
  auto a = create("A", "1");
  auto b = create("B", "{A} + 1");
  auto cycle = update_formula_column(store(), table_id_, a.field_id, "{B} + 1", {}, std::nullopt);
  ASSERT_FALSE(cycle.has_value());
  const auto* error = cycle.error().get_if<ModelError::InvalidFormulaExpression>();
  ASSERT_NE(error, nullptr);
  EXPECT_TRUE(error->reason.starts_with("the formula would read itself: ")) << error->reason;
  EXPECT_NE(error->reason.find("{A}"), std::string::npos);
  EXPECT_NE(error->reason.find("{B}"), std::string::npos);
  EXPECT_TRUE(update_formula_column(store(), table_id_, a.field_id, "{Price} + 1", {}, std::nullopt).has_value());
  EXPECT_FALSE(refuse_formula_cycle(a.field_id, "{" + a.field_id + "} + 1", schema().fields).has_value());
  (void)b;
}

TEST_F(FormulaColumnTest, FormattingAndRefusals) {
  auto column = create("Share", "{Price} / 100", FormulaOutputType::Percent);
  ASSERT_TRUE(definition_of(column.field_id).format.has_value());
  ASSERT_TRUE(format_formula_column(store(), table_id_, column.field_id, std::nullopt).has_value());
  EXPECT_FALSE(definition_of(column.field_id).format.has_value());
  EXPECT_EQ(definition_of(column.field_id).expression, "{f_price} / 100");
  EXPECT_EQ(format_formula_column(store(), table_id_, "f_price", std::nullopt).error(),
            ModelError::InvalidValue{"formula field"});
  EXPECT_EQ(update_formula_column(store(), table_id_, "f_missing", "1", {}, std::nullopt).error(),
            ModelError::InvalidValue{"field"});
  EXPECT_EQ(count("SELECT COUNT(*) FROM commits WHERE message = 'Format formula column'"), 1);
}

TEST_F(FormulaColumnTest, NoCellIsWritten) {
  add_record("rec_a", {{"f_price", "5"}});
  auto column = create("Double", "{Price} * 2");
  ASSERT_TRUE(update_formula_column(store(), table_id_, column.field_id, "{Price} * 3", {}, std::nullopt).has_value());
  EXPECT_EQ(record_fields("rec_a"), R"({"f_price":5})");
}

}  // namespace
}  // namespace korvell::storage
