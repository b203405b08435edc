#include "query/record_query_sql.hpp"

#include <gtest/gtest.h>

#include "model/enrichment_config.hpp"
#include "query/filter/filter_compiler.hpp"
#include "record_fixture.hpp"

namespace korvell::query {
namespace {

using model::FieldType;
using model::SortDirection;
using model::SortKey;
using testing::field;
using testing::formula_type;
using testing::RecordFixture;

std::vector<model::FieldDef> fields() {
  model::SelectConfig config;
  config.choices = {{model::ChoiceColor::Blue, "c1", "One"},
                    {model::ChoiceColor::Red, "c2", "Two"},
                    {model::ChoiceColor::Red, "c3", "Three"}};
  return {
      field("name", FieldType(FieldType::Text{})),
      field("amount", FieldType(FieldType::Number{})),
      field("stage", FieldType(FieldType::SingleSelect{config})),
      field("tags", FieldType(FieldType::MultiSelect{model::SelectConfig{}})),
      field("enr",
            FieldType(FieldType::Enrichment{model::Indirect<model::EnrichmentConfig>(model::EnrichmentConfig{})})),
      field("f1", formula_type("{f2} + 1")),
      field("f2", formula_type("{amount} * 2")),
      field("loop_a", formula_type("{loop_b} + 1")),
      field("loop_b", formula_type("{loop_a} + 1")),
      field("same", formula_type("{f2} + {f2}")),
  };
}

SortKey key(std::string id, SortDirection d = SortDirection::Asc, std::optional<std::string> path = {}) {
  return SortKey{std::move(id), d, std::move(path)};
}

TEST(SortKeys, ChecksCountPairsAndTargets) {
  const auto f = fields();
  struct Case {
    std::vector<SortKey> keys;
    std::optional<std::string> label;
  };
  const std::vector<Case> cases = {
      {{}, std::nullopt},
      {{key("name"), key("amount"), key("stage")}, std::nullopt},
      {{key("name"), key("amount"), key("stage"), key("nope")}, "sort keys"},
      {{key("enr"), key("enr", SortDirection::Asc, "/_korvell_outcome")}, std::nullopt},
      {{key("name"), key("name", SortDirection::Desc)}, "sort field"},
      {{key("_created_at", SortDirection::Asc, "/x")}, "sort field"},
      {{key("enr", SortDirection::Asc, "/_korvell_result/email")}, "sort field"},
      {{key("missing")}, "sort field"},
      {{key("loop_a")}, "sort field"},
  };
  for (const auto& c : cases) {
    auto ok = validate_sort_keys(c.keys, f);
    if (!c.label) {
      EXPECT_TRUE(ok);
    } else {
      ASSERT_FALSE(ok) << *c.label;
      EXPECT_EQ(ok.error(), model::ModelError::invalid_value(*c.label));
    }
  }
}

TEST(SortTerms, OrderListsFollowKeyDirectionsAndEndInTableOrder) {
  const auto f = fields();
  auto none = compile_record_query_sql({}, {}, f, {});
  ASSERT_TRUE(none);
  EXPECT_EQ(none->join, "");
  EXPECT_EQ(none->order_by, "r.position ASC, r.id ASC");
  EXPECT_EQ(none->reverse_order_by, "r.position DESC, r.id DESC");
  EXPECT_TRUE(none->order_params.empty());

  model::FilterGroup nested;
  nested.groups.push_back(model::FilterGroup{
      model::FilterCombinator::And, {{"name", model::FilterOperator::IsEmpty, {}, std::nullopt}}, {}});
  EXPECT_EQ(compile_record_query_sql(nested, {}, f, {})->join, kRecordDataJoin);

  const std::vector<SortKey> desc = {key("name", SortDirection::Desc)};
  auto q = compile_record_query_sql({}, desc, f, {});
  ASSERT_TRUE(q);
  auto e = sort_term_sql(desc[0], f)->expression.sql;
  EXPECT_EQ(q->order_by, "CASE WHEN " + e + " IS NULL THEN 1 ELSE 0 END ASC, lower(" + e + ") DESC, " + e +
                             " DESC, r.position ASC, r.id ASC");
  EXPECT_EQ(q->reverse_order_by, "CASE WHEN " + e + " IS NULL THEN 1 ELSE 0 END DESC, lower(" + e + ") ASC, " + e +
                                     " ASC, r.position DESC, r.id DESC");
  EXPECT_EQ(q->order_params.size(), 6u);

  auto rank = sort_term_sql(key("stage"), f);
  ASSERT_TRUE(rank);
  EXPECT_TRUE(rank->ranked);
  const auto& r = rank->order_expressions[0];
  EXPECT_EQ(r.sql, "CASE " + rank->expression.sql + " WHEN ? THEN 0 WHEN ? THEN 1 WHEN ? THEN 2 ELSE 3 END");
  EXPECT_EQ(std::vector(r.params.end() - 3, r.params.end()),
            (SqlParams{SqlParam::text("c1"), SqlParam::text("c2"), SqlParam::text("c3")}));
  EXPECT_EQ(sort_term_sql(key("tags"), f)->order_expressions[0].sql, "0");

  auto modified = compile_record_query_sql({}, std::vector{key("_modified_at")}, f, {});
  EXPECT_EQ(modified->order_by, "r.updated_at_utc_ms ASC, r.position ASC, r.id ASC");
}

TEST(FormulaSql, NestedFormulasBecomeOneExpressionAndCyclesAreRefused) {
  const auto f = fields();
  RecordFixture db;
  db.add("a", 0, R"({"amount":3})");
  db.add("b", 1, R"({"amount":1})");
  auto term = sort_term_sql(key("f1"), f);
  ASSERT_TRUE(term);
  SqlFragment where{"(" + term->expression.sql + ") = ?", term->expression.params};
  where.params.push_back(SqlParam::real(7));
  EXPECT_EQ(db.ids(where), std::vector<std::string>{"a"});
  auto same = sort_term_sql(key("same"), f);
  ASSERT_TRUE(same);
  EXPECT_EQ(sort_term_sql(key("loop_a"), f).error(), model::ModelError::invalid_value("sort field"));
}

// Pages through the table with keyset conditions and compares with one
// ordered read, forwards and backwards, for several sorts.
TEST(Keyset, PagingVisitsEveryRowOnceInQueryOrder) {
  const auto f = fields();
  RecordFixture db;
  const std::vector<std::string> docs = {
      R"({"name":"b","amount":2,"stage":"c2","enr":"{\"_korvell_outcome\":\"found\"}"})",
      R"({"name":"B","amount":2,"stage":"c1"})",
      R"({"name":"a","stage":"zz","enr":"{\"_korvell_outcome\":\"valid\"}"})",
      R"({"amount":1})",
      R"({"name":"c","amount":3,"stage":"c3"})",
      R"({"name":"","amount":2})",
      R"({"name":"a","amount":2,"stage":"c1"})",
  };
  for (std::size_t i = 0; i < docs.size(); ++i) {
    db.add("r" + std::to_string(i), static_cast<std::int64_t>(i % 3), docs[i], 0, static_cast<std::int64_t>(i % 2));
  }
  const std::vector<std::vector<SortKey>> sorts = {
      {key("name")},
      {key("name", SortDirection::Desc)},
      {key("amount", SortDirection::Desc), key("name")},
      {key("stage"), key("amount")},
      {key("_modified_at", SortDirection::Desc)},
      {key("enr", SortDirection::Asc, "/_korvell_outcome")},
  };
  for (const auto& sort : sorts) {
    auto q = compile_record_query_sql({}, sort, f, {});
    ASSERT_TRUE(q);
    const auto expected = db.ids({q->where, q->where_params}, q->order_by, q->order_params);
    ASSERT_EQ(expected.size(), docs.size());
    // The sort value of each row as a cursor would carry it, read back from SQL.
    const auto cursor_of = [&](const std::string& id) {
      QueryCursor c{0, {}, id};
      for (const auto& k : sort) {
        auto term = sort_term_sql(k, f);
        // An empty cell is null; a chosen value of a ranked key travels as its rank.
        const auto& rank = term->ranked ? term->order_expressions[0] : term->expression;
        SqlParams params = term->expression.params;
        append_params(params, rank.params);
        params.push_back(SqlParam::text(id));
        auto values =
            db.run("SELECT CASE WHEN (" + term->expression.sql + ") IS NULL THEN 'NULL' ELSE quote(" + rank.sql +
                       ") END FROM local_records r LEFT JOIN local_record_data d ON d.record_id = r.id "
                       "WHERE r.id = ?",
                   params);
        const std::string v = values.at(0);
        if (term->system_column || v == "NULL")
          c.sort_values.push_back(WireValue::Null{});
        else if (v.front() == '\'')
          c.sort_values.push_back(WireValue::Text{v.substr(1, v.size() - 2)});
        else
          c.sort_values.push_back(WireValue::Number{std::stod(v)});
      }
      return c;
    };
    for (bool after : {true, false}) {
      std::vector<std::string> walked;
      std::string current = after ? expected.front() : expected.back();
      walked.push_back(current);
      for (std::size_t step = 0; step < docs.size(); ++step) {
        auto condition = compile_keyset_condition(sort, f, cursor_of(current), after);
        ASSERT_TRUE(condition) << condition.error().message();
        SqlFragment where{q->where + " AND " + condition->sql, q->where_params};
        append_params(where.params, condition->params);
        auto next = db.ids(where, after ? q->order_by : q->reverse_order_by, q->order_params);
        if (next.empty()) break;
        current = next.front();
        walked.push_back(current);
      }
      if (!after) std::reverse(walked.begin(), walked.end());
      EXPECT_EQ(walked, expected) << sort[0].field_id << (after ? " after" : " before");
    }
  }
}

TEST(Keyset, CursorValuesMustFitTheKeys) {
  const auto f = fields();
  const auto cursor_error = model::ModelError::invalid_value("cursor");
  struct Case {
    std::vector<SortKey> keys;
    std::vector<WireValue> values;
    model::ModelError error;
  };
  const std::vector<Case> cases = {
      {{}, {}, model::ModelError::invalid_value("sort")},
      {{key("name")}, {}, cursor_error},
      {{key("amount")}, {WireValue::Text{"5"}}, cursor_error},
      {{key("stage")}, {WireValue::Text{"c1"}}, cursor_error},
      {{key("name")}, {WireValue::TextReference{std::string(64, 'a')}}, cursor_error},
      {{key("name")}, {WireValue::Boolean{true}}, cursor_error},
  };
  for (const auto& c : cases) {
    auto condition = compile_keyset_condition(c.keys, f, {0, c.values, "r1"}, true);
    ASSERT_FALSE(condition);
    EXPECT_EQ(condition.error(), c.error);
  }
}

TEST(Keyset, TheChainOfOneTextKeyHasFiveAlternatives) {
  const auto f = fields();
  auto condition = compile_keyset_condition(std::vector{key("name")}, f, {0, {WireValue::Text{"Ab"}}, "r9"}, true);
  ASSERT_TRUE(condition);
  const auto e = sort_term_sql(key("name"), f)->expression;
  const std::string n = "CASE WHEN " + e.sql + " IS NULL THEN 1 ELSE 0 END";
  const std::string p = "(r.position - (SELECT c.position FROM local_records c WHERE c.id = ?))";
  const std::string expected = "((" + n + " > ?) OR (" + n + " = ? AND lower(" + e.sql + ") > ?) OR (" + n +
                               " = ? AND lower(" + e.sql + ") = ? AND " + e.sql + " > ?) OR (" + n + " = ? AND lower(" +
                               e.sql + ") = ? AND " + e.sql + " = ? AND " + p + " > ?) OR (" + n + " = ? AND lower(" +
                               e.sql + ") = ? AND " + e.sql + " = ? AND " + p + " = ? AND r.id > ?))";
  EXPECT_EQ(condition->sql, expected);
  EXPECT_EQ(condition->params.back(), SqlParam::text("r9"));
  EXPECT_NE(std::find(condition->params.begin(), condition->params.end(), SqlParam::text("ab")),
            condition->params.end());
}

}  // namespace
}  // namespace korvell::query
