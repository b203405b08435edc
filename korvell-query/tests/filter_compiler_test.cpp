#include "query/filter/filter_compiler.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "record_fixture.hpp"

namespace korvell::query {
namespace {

using model::FieldType;
using model::FilterCombinator;
using model::FilterCondition;
using model::FilterGroup;
using model::FilterValue;
using Op = model::FilterOperator;
using testing::field;
using testing::formula_type;
using testing::RecordFixture;

model::FieldType select(bool multi) {
  model::SelectConfig config;
  config.choices = {{model::ChoiceColor::Blue, "c_open", "Open"}, {model::ChoiceColor::Red, "c_won", "Won"}};
  if (multi) return FieldType(FieldType::MultiSelect{config});
  return FieldType(FieldType::SingleSelect{config});
}

std::vector<model::FieldDef> table_fields() {
  FieldType::Date date_time;
  date_time.options.include_time = true;
  return {
      field("name", FieldType(FieldType::Text{})),
      field("amount", FieldType(FieldType::Number{})),
      field("flag", FieldType(FieldType::Boolean{})),
      field("due", FieldType(FieldType::Date{})),
      field("seen", FieldType(date_time)),
      field("meta", FieldType(FieldType::Json{})),
      field("stage", select(false)),
      field("tags", select(true)),
      field("site", FieldType(FieldType::Url{})),
      field("mail", FieldType(FieldType::Email{})),
      field("twice", formula_type("{amount} * 2")),
      field("meta_n", formula_type("JSON_LOOKUP({meta}, \"/a/n\")", model::FormulaResultType::Number)),
  };
}

// 2024-03-01T00:00:00Z and 2024-03-01T23:30:00Z.
constexpr std::int64_t kMarch1 = 1709251200000;
constexpr std::int64_t kMarch1Late = kMarch1 + 84600000;

class FilterRun : public ::testing::Test {
 protected:
  void SetUp() override {
    db.add("r1", 0,
           R"({"name":"Acme","amount":10,"flag":true,"due":1709251200000,"seen":1709335800000,)"
           R"("meta":"{\"a\":{\"n\":5,\"s\":\"x\"}}","stage":"c_open","tags":"[\"t1\",\"t2\"]",)"
           R"("site":"https://www.acme.com:8080/path","mail":"joe@acme.com"})",
           kMarch1Late);
    db.add("r2", 1,
           R"({"name":"ACME corp","amount":5,"flag":false,"meta":"{\"a\":{\"n\":\"7\"}}","stage":"c_won",)"
           R"("tags":"[\"t1\"]","site":"acme.com","mail":"x@sub.acme.com"})",
           kMarch1 - 1);
    db.add("r3", 2, R"({"name":"50%_a\\b","amount":"12","tags":"[\"t1\",1]","site":"notacme.com/acme.com"})");
    db.add("r4", 3, R"({"name":""})");
  }

  std::vector<std::string> matching(const FilterGroup& group, RelativeDateContext context = {}) {
    auto sql = compile_view_query_sql(group, fields, context);
    if (!sql) return {"error: " + sql.error().message()};
    return db.ids(sql->where);
  }

  RecordFixture db;
  std::vector<model::FieldDef> fields = table_fields();
};

FilterGroup one(FilterCondition c) { return FilterGroup{FilterCombinator::And, {std::move(c)}, {}}; }
FilterCondition cond(std::string field_id, Op op, FilterValue value = FilterValue::None{},
                     std::optional<std::string> path = {}) {
  return FilterCondition{std::move(field_id), op, std::move(value), std::move(path)};
}
FilterValue text(std::string t) { return FilterValue::Text{std::move(t)}; }
FilterValue number(double n) { return FilterValue::Number{n}; }
FilterValue texts(std::vector<std::string> t) { return FilterValue::TextList{std::move(t)}; }

TEST_F(FilterRun, ConditionsMatchTheRecordsTheyDescribe) {
  struct Case {
    std::string name;
    FilterCondition condition;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"contains ignores ASCII case", cond("name", Op::Contains, text("acme")), {"r1", "r2"}},
      {"contains matches % _ \\ literally", cond("name", Op::Contains, text("%_a\\")), {"r3"}},
      {"a lone % is no wildcard", cond("name", Op::Contains, text("%")), {"r3"}},
      {"is on text is exact but case-blind", cond("name", Op::Is, text("acme")), {"r1"}},
      {"is_not lets empty through", cond("name", Op::IsNot, text("acme")), {"r2", "r3", "r4"}},
      {"starts_with", cond("name", Op::StartsWith, text("ACME ")), {"r2"}},
      {"ends_with", cond("name", Op::EndsWith, text("CORP")), {"r2"}},
      {"does_not_contain lets empty through", cond("name", Op::DoesNotContain, text("acme")), {"r3", "r4"}},
      {"is_empty on text takes the empty text", cond("name", Op::IsEmpty), {"r4"}},
      {"is_empty on number: only missing and mistyped", cond("amount", Op::IsEmpty), {"r3", "r4"}},
      {"a number stored as text reads as empty", cond("amount", Op::Eq, number(12)), {}},
      {"ne lets empty through", cond("amount", Op::Ne, number(5)), {"r1", "r3", "r4"}},
      {"lt does not", cond("amount", Op::Lt, number(6)), {"r2"}},
      {"between is inclusive", cond("amount", Op::Between, FilterValue::NumberRange{5, 5}), {"r2"}},
      {"number list", cond("amount", Op::IsAnyOf, FilterValue::NumberList{{10, 11}}), {"r1"}},
      {"is_true", cond("flag", Op::IsTrue), {"r1"}},
      {"is_false takes false and missing", cond("flag", Op::IsFalse), {"r2", "r3", "r4"}},
      {"boolean is", cond("flag", Op::Is, FilterValue::Boolean{false}), {"r2"}},
      {"select is binds the choice id of a name", cond("stage", Op::Is, text(" open ")), {"r1"}},
      {"select is takes an id as it is", cond("stage", Op::Is, text("c_won")), {"r2"}},
      {"select is_none_of lets empty through", cond("stage", Op::IsNoneOf, texts({"Open"})), {"r2", "r3", "r4"}},
      {"multi has_any_of", cond("tags", Op::HasAnyOf, texts({"t2", "zz"})), {"r1"}},
      {"multi has_all_of counts distinct", cond("tags", Op::HasAllOf, texts({"t2", "t1", "t1"})), {"r1"}},
      {"multi is_exactly: a number element breaks the match", cond("tags", Op::IsExactly, texts({"t1"})), {"r2"}},
      {"multi has_none_of lets empty through", cond("tags", Op::HasNoneOf, texts({"t2"})), {"r2", "r3", "r4"}},
      {"json path as number", cond("meta", Op::Gt, number(4), "/a/n"), {"r1"}},
      {"json path as text", cond("meta", Op::Is, text("x"), "/a/s"), {"r1"}},
      {"formula over a number field", cond("twice", Op::Eq, number(20)), {"r1"}},
      {"json lookup formula reads only numbers", cond("meta_n", Op::IsNotEmpty), {"r1"}},
      {"domain on url: host, www, port", cond("site", Op::DomainIs, text("  WWW.acme.com")), {"r1", "r2"}},
      {"domain on e-mail: not subdomains", cond("mail", Op::DomainIs, text("acme.com")), {"r1"}},
      {"date is: the UTC day of a date-only field", cond("due", Op::Is, FilterValue::Date{"2024-03-01"}), {"r1"}},
      {"date-time is: the local day in the workspace zone",
       cond("seen", Op::Is, FilterValue::Date{"2024-03-02"}),
       {"r1"}},
      {"created is: the local day", cond("_created_at", Op::Is, FilterValue::Date{"2024-03-02"}), {"r1"}},
      {"date is_not range lets empty through",
       cond("due", Op::IsNot, FilterValue::DateRange{"2024-03-01", "2024-03-01"}),
       {"r2", "r3", "r4"}},
  };
  // Workspace in Tokyo (UTC+9): 2024-03-01T23:30Z is March 2 there.
  RelativeDateContext tokyo{kMarch1, "Asia/Tokyo", 1};
  for (const auto& c : cases) {
    EXPECT_EQ(matching(one(c.condition), tokyo), c.expected) << c.name;
  }
}

TEST_F(FilterRun, RelativeDatesResolveAgainstTheGivenInstant) {
  const FilterGroup g = one(cond("due", Op::Is, FilterValue::RelativeDate{"past_7_days"}));
  EXPECT_EQ(matching(g, {kMarch1 + 3 * 86400000LL, "UTC", 1}), std::vector<std::string>{"r1"});
  EXPECT_EQ(matching(g, {kMarch1 + 30 * 86400000LL, "UTC", 1}), std::vector<std::string>{});
}

TEST_F(FilterRun, HostileValuesAreBoundAndNeverChangeTheQuery) {
  const std::vector<std::string> hostile = {
      "'; DROP TABLE local_records; --", "\" OR 1=1 --", "x') OR ('1'='1", "/* comment */", "a\nb", "?", "\\'",
  };
  for (const auto& value : hostile) {
    for (Op op : {Op::Is, Op::Contains, Op::StartsWith}) {
      auto sql = compile_view_query_sql(one(cond("name", op, text(value))), fields, {});
      auto benign = compile_view_query_sql(one(cond("name", op, text("zz"))), fields, {});
      ASSERT_TRUE(sql && benign) << value;
      EXPECT_EQ(sql->where.sql, benign->where.sql) << value;
      EXPECT_EQ(db.ids(sql->where), std::vector<std::string>{}) << value;
    }
    auto in_list = compile_view_query_sql(one(cond("stage", Op::IsAnyOf, texts({value}))), fields, {});
    ASSERT_TRUE(in_list);
    EXPECT_EQ(db.ids(in_list->where), std::vector<std::string>{});
  }
  EXPECT_EQ(db.run("SELECT id FROM local_records", {}).size(), 4u);
}

TEST_F(FilterRun, HostileFieldIdsAndPathsAreRefused) {
  struct Case {
    FilterCondition condition;
    std::string label;
  };
  const std::vector<Case> cases = {
      {cond("name\" OR 1=1 --", Op::IsEmpty), "filter field"},
      {cond("meta", Op::Is, text("x"), "/a\"); DROP TABLE x; --"), "json path"},
      {cond("meta", Op::Is, text("x"), "/a/../b"), "json path"},
      {cond("meta", Op::Is, text("x"), "a"), "json path"},
      {cond("meta", Op::Is, text("x"), "/a/-"), "json path unnest"},
      {cond("name", Op::Is, text("x"), "/a"), "json path field type"},
  };
  for (const auto& c : cases) {
    auto sql = compile_view_query_sql(one(c.condition), fields, {});
    ASSERT_FALSE(sql) << c.label;
    EXPECT_EQ(sql.error(), model::ModelError::invalid_value(c.label));
  }
  // A field id with a quote that does name a field is refused by the path builder.
  std::vector<model::FieldDef> odd = {field("a\"b", FieldType(FieldType::Text{}))};
  auto sql = compile_view_query_sql(one(cond("a\"b", Op::IsEmpty)), odd, {});
  ASSERT_FALSE(sql);
  EXPECT_EQ(sql.error(), model::ModelError::invalid_value("field id"));
  // A path with a semicolon and a comment marker is a plain member name: bound, harmless.
  auto bound = compile_view_query_sql(one(cond("meta", Op::Is, text("x"), "/a;--/*")), fields, {});
  ASSERT_TRUE(bound);
  EXPECT_EQ(bound->where.sql.find(";--"), std::string::npos);
  EXPECT_EQ(db.ids(bound->where), std::vector<std::string>{});
}

TEST(FilterValidation, RefusalsCarryTheirLabels) {
  const auto fields = table_fields();
  const std::string long_text(1025, 'x');
  struct Case {
    FilterGroup group;
    std::string label;
  };
  FilterGroup deep = one(cond("name", Op::IsEmpty));
  deep.groups = {one(cond("name", Op::IsEmpty))};
  deep.groups[0].groups = {one(cond("name", Op::IsEmpty))};
  deep.groups[0].groups[0].groups = {one(cond("name", Op::IsEmpty))};
  FilterGroup many;
  for (int i = 0; i < 21; ++i) many.items.push_back(cond("nope", Op::IsEmpty));
  FilterGroup empty_sub = one(cond("name", Op::IsEmpty));
  empty_sub.groups.push_back(FilterGroup{});
  const std::vector<Case> cases = {
      {deep, "filter depth"},
      {many, "filter conditions"},
      {empty_sub, "filter group"},
      {one(cond("name", Op::Is, text(long_text))), "filter text"},
      {one(cond("amount", Op::Eq, number(std::nan("")))), "filter number"},
      {one(cond("amount", Op::Between, FilterValue::NumberRange{2, 1})), "filter number range"},
      {one(cond("stage", Op::IsAnyOf, texts({}))), "filter text list"},
      {one(cond("stage", Op::IsAnyOf, texts(std::vector<std::string>(51, "a")))), "filter text list"},
      {one(cond("amount", Op::IsAnyOf, FilterValue::NumberList{})), "filter number list"},
      {one(cond("due", Op::Is, FilterValue::Date{"2024-02-30"})), "filter date"},
      {one(cond("due", Op::Is, FilterValue::Date{"2024-2-03"})), "filter date"},
      {one(cond("due", Op::Between, FilterValue::DateRange{"2024-03-02", "2024-03-01"})), "filter date range"},
      {one(cond("due", Op::Is, FilterValue::RelativeDate{"past_0_days"})), "filter relative date"},
      {one(cond("due", Op::Before, FilterValue::RelativeDate{"older_3_days"})), "filter condition"},
      {one(cond("missing", Op::IsEmpty)), "filter field"},
      {one(cond("_created_at", Op::IsEmpty, FilterValue::None{}, "/a")), "filter field"},
      {one(cond("twice", Op::IsEmpty, FilterValue::None{}, "/a")), "filter field"},
      {one(cond("amount", Op::Contains, text("1"))), "filter condition"},
      {one(cond("name", Op::DomainIs, text("acme.com"))), "filter condition"},
      {one(cond("site", Op::DomainIs, text("a@b.com"))), "filter domain"},
      {one(cond("site", Op::DomainIs, text("www."))), "filter domain"},
      {one(cond("stage", Op::Contains, text("o"))), "filter condition"},
      {one(cond("name", Op::FoundBy, text("x"))), "filter condition"},
  };
  for (const auto& c : cases) {
    auto ok = validate_filter(c.group, fields);
    ASSERT_FALSE(ok) << c.label;
    EXPECT_EQ(ok.error(), model::ModelError::invalid_value(c.label)) << c.label;
  }
}

TEST(FilterValidation, LimitsAreInclusive) {
  const auto fields = table_fields();
  FilterGroup three = one(cond("name", Op::IsEmpty));
  three.groups = {one(cond("name", Op::IsEmpty))};
  three.groups[0].groups = {one(cond("name", Op::IsEmpty))};
  FilterGroup twenty;
  for (int i = 0; i < 20; ++i) twenty.items.push_back(cond("name", Op::IsEmpty));
  for (const auto& g : {three, twenty, one(cond("name", Op::Is, text(std::string(1024, 'x')))),
                        one(cond("stage", Op::IsAnyOf, texts(std::vector<std::string>(50, "a")))),
                        one(cond("due", Op::Is, FilterValue::Date{"2024-02-29"}))}) {
    EXPECT_TRUE(validate_filter(g, fields));
  }
}

TEST(FilterCompile, GroupsJoinWithParenthesesAndOrderedParameters) {
  const auto fields = table_fields();
  FilterGroup either{FilterCombinator::Or, {cond("flag", Op::IsTrue), cond("amount", Op::Eq, number(3))}, {}};
  auto sql = compile_filter_where(either, fields, {});
  ASSERT_TRUE(sql);
  EXPECT_TRUE(sql->sql.starts_with("(CASE WHEN json_type(d.fields, ?) IN ('true', 'false')"));
  EXPECT_NE(sql->sql.find(") OR (CASE"), std::string::npos);
  ASSERT_EQ(sql->params.size(), 6u);
  EXPECT_EQ(sql->params[2], SqlParam::boolean(true));
  EXPECT_EQ(sql->params[5], SqlParam::real(3));

  FilterGroup nested = one(cond("flag", Op::IsTrue));
  nested.groups.push_back(either);
  auto nested_sql = compile_filter_where(nested, fields, {});
  ASSERT_TRUE(nested_sql);
  EXPECT_NE(nested_sql->sql.find(") AND ((CASE"), std::string::npos);
  EXPECT_TRUE(nested_sql->sql.ends_with("))"));
}

TEST(FilterCompile, EmptyFilterHasNoJoinAndNoParameters) {
  auto sql = compile_view_query_sql(FilterGroup{}, table_fields(), {});
  ASSERT_TRUE(sql);
  EXPECT_EQ(sql->join, "");
  EXPECT_EQ(sql->where, (SqlFragment{"1 = 1", {}}));
  FilterGroup only_empty;
  only_empty.groups.push_back(FilterGroup{});
  auto where = compile_filter_where(only_empty, table_fields(), {});
  ASSERT_TRUE(where);
  EXPECT_EQ(where->sql, "1 = 1");
}

TEST(FilterCompile, FoundByNamesTheStepThatFoundAValue) {
  const std::vector<Waterfall> waterfalls = {{"merged", {"s1", "s2", "s3"}, 0, {{0}, {0, 1}, {0}}}};
  FilterGroup g = one(cond("merged", Op::FoundBy, text("s2")));
  auto rewritten = rewrite_found_by(g, waterfalls);
  ASSERT_TRUE(rewritten);
  ASSERT_EQ(rewritten->items.size(), 0u);
  ASSERT_EQ(rewritten->groups.size(), 1u);
  const FilterGroup& found = rewritten->groups[0];
  ASSERT_EQ(found.items.size(), 2u);
  EXPECT_EQ(found.items[0], cond("s2", Op::IsAnyOf, texts({"valid", "catch_all"}), "/_korvell_outcome"));
  EXPECT_EQ(found.items[1], cond("s2", Op::IsNotEmpty, FilterValue::None{}, "/_korvell_result/email"));
  ASSERT_EQ(found.groups.size(), 1u);
  EXPECT_EQ(found.groups[0].combinator, FilterCombinator::Or);
  EXPECT_EQ(found.groups[0].items[0], cond("s1", Op::IsNoneOf, texts({"valid"}), "/_korvell_outcome"));
  EXPECT_EQ(found.groups[0].items[1], cond("s1", Op::IsEmpty, FilterValue::None{}, "/_korvell_result/email"));

  EXPECT_FALSE(rewrite_found_by(one(cond("merged", Op::FoundBy, text("s9"))), waterfalls));
  EXPECT_FALSE(rewrite_found_by(one(cond("other", Op::FoundBy, text("s1"))), waterfalls));
}

}  // namespace
}  // namespace korvell::query
