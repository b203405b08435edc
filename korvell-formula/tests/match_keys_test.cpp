#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "formula/match_keys/cell_match_key.hpp"
#include "formula/match_keys/dedupe.hpp"
#include "formula/match_keys/incoming_duplicates.hpp"

namespace korvell::formula {
namespace {

using model::CellValue;
using model::FieldTypeKind;
using Kind = FieldTypeKind;

TEST(CellMatchKeyTest, KeysByFieldTypeAndValue) {
  struct Case {
    Kind type;
    CellValue value;
    std::optional<std::string> key;
  };
  const std::vector<Case> cases = {
      {Kind::Text, CellValue::null(), std::nullopt},
      {Kind::Text, CellValue::text(" \u00a0\t"), std::nullopt},
      {Kind::SingleSelect, CellValue::text("  "), std::nullopt},
      {Kind::MultiSelect, CellValue::json(R"(["b","a","b"])"), "a,b,b"},
      {Kind::MultiSelect, CellValue::json("[]"), std::nullopt},
      {Kind::MultiSelect, CellValue::json(R"({"a":1})"), std::nullopt},
      {Kind::SingleSelect, CellValue::number(3), std::nullopt},
      {Kind::SingleSelect, CellValue::text("Red "), "Red "},
      {Kind::SingleSelect, CellValue::text("red "), "red "},
      {Kind::Text, CellValue::number(3.0), "3"},
      {Kind::Phone, CellValue::number(2.5), "2.5"},
      {Kind::Text, CellValue::number(1e21), "1000000000000000000000"},
      {Kind::Text, CellValue::number(1e-7), "0.0000001"},
      {Kind::Text, CellValue::number(std::nan("")), "NaN"},
      {Kind::Text, CellValue::number(-INFINITY), "-inf"},
      {Kind::Text, CellValue::boolean(true), "true"},
      {Kind::Date, CellValue::date(0), "0"},
      {Kind::Date, CellValue::date(-86400000), "-86400000"},
      {Kind::Email, CellValue::text("Jane.Doe@Example.COM"), "jane.doe@example.com"},
      {Kind::Email, CellValue::text("  Not   An Address "), "not an address"},
      {Kind::Url, CellValue::text("https://www.linkedin.com/in/Jane-Doe/"), "linkedin.com/in/jane-doe"},
      {Kind::Url, CellValue::text("https://shop.example.co.uk/cart?x=1"), "example.co.uk"},
      {Kind::Url, CellValue::text("no address here"), "no address here"},
      {Kind::Text, CellValue::text("  Acme    CORP "), "acme corp"},
      {Kind::Text, CellValue::text("example.com/pricing"), "example.com"},
      {Kind::Text, CellValue::text("example.com/pricing page"), "example.com/pricing page"},
      {Kind::Text, CellValue::text("Jane@Example.com"), "jane@example.com"},
      {Kind::Phone, CellValue::text("+1 (555) 010-9999"), "+1 (555) 010-9999"},
      {Kind::Text, CellValue::json(R"({"A": 1})"), R"({"A": 1})"},
      {Kind::Text, CellValue::text(R"({"A": 1})"), R"({"a": 1})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cell_match_key(c.type, c.value), c.key) << model::value_to_text(c.value);
  }
}

DedupeFieldMap fields() {
  return {{"email", Kind::Email}, {"company", Kind::Text}, {"domain", Kind::Url}, {"name", Kind::Text}};
}

TEST(DedupeTiersTest, Validation) {
  using Tiers = std::vector<DedupeTier>;
  const Tiers six(6, DedupeTier{"email"});
  struct Case {
    Tiers tiers;
    std::optional<std::string> error;
  };
  const std::vector<Case> cases = {
      {{{"email"}, {"domain", "company"}}, std::nullopt},
      {{}, "invalid dedupe keys"},
      {six, "invalid dedupe keys"},
      {{{"email"}, {}}, "invalid dedupe keys"},
      {{{"a", "b", "c", "d", "e"}}, "invalid dedupe keys"},
      {{{"not_in_table"}}, std::nullopt},
      {{{"e-mail"}}, "invalid field"},
      {{{std::string(129, 'a')}}, "invalid field"},
  };
  for (const auto& c : cases) {
    auto result = validate_dedupe_tiers(c.tiers);
    EXPECT_EQ(result ? std::nullopt : std::optional<std::string>(result.error().to_string()), c.error);
    if (c.error == "invalid dedupe keys") {
      EXPECT_EQ(dedupe({}, fields(), DedupeSpec{c.tiers, false}).error().to_string(), "invalid dedupe keys");
    }
  }
  EXPECT_FALSE(dedupe({}, fields(), DedupeSpec{{{"missing"}}, false}).has_value());
  EXPECT_FALSE(dedupe({}, DedupeFieldMap{}, DedupeSpec{{{"email"}}, false}).has_value());
  EXPECT_EQ(dedupe({}, fields(), DedupeSpec{{{"email"}}, false}).value(), std::vector<DuplicateGroup>{});
}

TEST(DedupeTiersTest, ActiveSpecDropsTiersOfMissingFields) {
  TableDedupe setting{true, {{"missing"}, {"email"}, {"domain", "company"}}, true};
  auto spec = active_dedupe_spec(setting, fields());
  ASSERT_TRUE(spec.has_value());
  EXPECT_EQ(spec->tiers, (std::vector<DedupeTier>{{"email"}, {"domain", "company"}}));
  EXPECT_TRUE(spec->keep_newest);
  setting.enabled = false;
  EXPECT_EQ(active_dedupe_spec(setting, fields()), std::nullopt);
}

TEST(DedupeTiersTest, KeysCarryTheTierPosition) {
  const std::map<std::string, CellValue, std::less<>> values = {
      {"email", CellValue::text("Acme")}, {"company", CellValue::text("Acme")}, {"domain", CellValue::null()}};
  const std::vector<DedupeTier> tiers = {{"email"}, {"company"}, {"domain", "company"}, {"missing"}};
  EXPECT_EQ(dedupe_keys_for_record(values, fields(), tiers), (std::vector<std::string>{"0\x1F"
                                                                                       "acme",
                                                                                       "1\x1F"
                                                                                       "acme"}));
  const std::vector<DedupeTier> pair = {{"company", "email"}};
  EXPECT_EQ(dedupe_keys_for_record(values, fields(), pair), (std::vector<std::string>{"0\x1F"
                                                                                      "acme\x1F"
                                                                                      "acme"}));
}

DedupeRecord record(std::string id, std::int64_t created, std::map<std::string, CellValue, std::less<>> values) {
  return DedupeRecord{std::move(id), created, std::move(values)};
}

TEST(DedupeTest, GroupsSurvivorsAndFills) {
  const std::vector<DedupeRecord> records = {
      record("r1", 10, {{"email", CellValue::text(" JANE@acme.com ")}, {"company", CellValue::text("  ")}}),
      record("r2", 20,
             {{"email", CellValue::text("jane@ACME.com")},
              {"company", CellValue::text("Acme")},
              {"domain", CellValue::text("acme.com")}}),
      record("r3", 30,
             {{"domain", CellValue::text("https://www.acme.com")},
              {"company", CellValue::text("Acme")},
              {"name", CellValue::text("Other")}}),
      record("r4", 40, {{"email", CellValue::text("  ")}}),
      record("r5", 50, {{"email", CellValue::text("")}}),
  };
  const DedupeSpec spec{{{"email"}, {"domain", "company"}}, false};
  auto groups = dedupe(records, fields(), spec);
  ASSERT_TRUE(groups.has_value());
  ASSERT_EQ(groups->size(), 1u);
  const DuplicateGroup& group = groups->front();
  EXPECT_EQ(group.keep_id, "r1");
  EXPECT_EQ(group.remove_ids, (std::vector<std::string>{"r2", "r3"}));
  EXPECT_EQ(group.fills, (std::map<std::string, CellValue>{{"company", CellValue::text("Acme")},
                                                           {"domain", CellValue::text("acme.com")},
                                                           {"name", CellValue::text("Other")}}));

  auto newest = dedupe(records, fields(), DedupeSpec{spec.tiers, true});
  ASSERT_EQ(newest->size(), 1u);
  EXPECT_EQ(newest->front().keep_id, "r3");
  EXPECT_EQ(newest->front().remove_ids, (std::vector<std::string>{"r2", "r1"}));
  EXPECT_EQ(newest->front().fills, (std::map<std::string, CellValue>{{"email", CellValue::text("jane@ACME.com")}}));
}

TEST(DedupeTest, SurvivorOrderAndIndependenceFromInputOrder) {
  std::vector<DedupeRecord> records = {
      record("b", 5, {{"email", CellValue::text("x@y.com")}}),
      record("c", 3, {{"email", CellValue::text("x@y.com")}}),
      record("a", 3, {{"email", CellValue::text("x@y.com")}}),
      record("z", 1, {{"email", CellValue::text("other@y.com")}}),
      record("q", 1, {{"company", CellValue::text("x@y.com")}}),
  };
  const DedupeSpec oldest{{{"email"}, {"company"}}, false};
  auto first = dedupe(records, fields(), oldest).value();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].keep_id, "a");
  EXPECT_EQ(first[0].remove_ids, (std::vector<std::string>{"c", "b"}));
  std::reverse(records.begin(), records.end());
  EXPECT_EQ(dedupe(records, fields(), oldest).value(), first);
  auto newest = dedupe(records, fields(), DedupeSpec{oldest.tiers, true}).value();
  EXPECT_EQ(newest[0].keep_id, "b");
  EXPECT_EQ(newest[0].remove_ids, (std::vector<std::string>{"a", "c"}));
}

TEST(DedupeTest, DuplicatesAreTransitiveAcrossTiers) {
  const std::vector<DedupeRecord> records = {
      record("A", 1, {{"email", CellValue::text("a@x.com")}}),
      record("B", 2, {{"email", CellValue::text("a@x.com")}, {"company", CellValue::text("Acme")}}),
      record("C", 3, {{"company", CellValue::text("ACME")}}),
      record("D", 4, {{"groups", CellValue::text("none")}}),
  };
  auto groups = dedupe(records, fields(), DedupeSpec{{{"email"}, {"company"}}, false}).value();
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].remove_ids, (std::vector<std::string>{"B", "C"}));
}

using StoredMatches = std::map<std::string, std::vector<std::string>, std::less<>>;
using RowKeys = std::vector<std::vector<std::string>>;

TEST(IncomingDuplicatesTest, KeepingTheOldest) {
  auto plan = plan_incoming_duplicates({}, RowKeys{{"E"}, {"E"}}, false);
  EXPECT_EQ(plan.rows_to_drop, (std::vector<std::size_t>{1}));
  EXPECT_EQ(plan.duplicate_of.at(1), DuplicateTarget(IncomingDuplicate{0}));

  plan = plan_incoming_duplicates(StoredMatches{{"E", {"s1", "s2"}}}, RowKeys{{"E"}}, false);
  EXPECT_EQ(plan.rows_to_drop, (std::vector<std::size_t>{0}));
  EXPECT_EQ(plan.duplicate_of.at(0), DuplicateTarget(StoredDuplicate{"s1"}));
  EXPECT_TRUE(plan.records_to_replace.empty());

  plan = plan_incoming_duplicates({}, RowKeys{{"A"}, {"A", "L"}, {"L"}}, false);
  EXPECT_EQ(plan.rows_to_drop, (std::vector<std::size_t>{1}));
  EXPECT_EQ(plan.duplicate_of.size(), 1u);

  EXPECT_EQ(plan_incoming_duplicates({}, RowKeys{{}}, false), IncomingDedupePlan{});
}

TEST(IncomingDuplicatesTest, KeepingTheNewest) {
  auto plan = plan_incoming_duplicates(StoredMatches{{"A", {"S"}}}, RowKeys{{"A"}, {"A"}, {"A"}}, true);
  EXPECT_EQ(plan.records_to_replace, (std::vector<std::string>{"S"}));
  EXPECT_EQ(plan.rows_to_drop, (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(plan.duplicate_of.at(0), DuplicateTarget(IncomingDuplicate{1}));
  EXPECT_EQ(plan.duplicate_of.at(1), DuplicateTarget(IncomingDuplicate{2}));
  EXPECT_EQ(plan.duplicate_of.at(2), DuplicateTarget(StoredDuplicate{"S"}));

  plan =
      plan_incoming_duplicates(StoredMatches{{"0e", {"s2", "s3"}}, {"1l", {"s1", "s2"}}}, RowKeys{{"0e", "1l"}}, true);
  EXPECT_EQ(plan.records_to_replace, (std::vector<std::string>{"s2", "s3", "s1"}));
  EXPECT_TRUE(plan.rows_to_drop.empty());
  EXPECT_EQ(plan.duplicate_of.at(0), DuplicateTarget(StoredDuplicate{"s2"}));
}

}  // namespace
}  // namespace korvell::formula
