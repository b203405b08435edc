#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contract/interface/filter_json.hpp"
#include "contract/interface/sort_json.hpp"

namespace korvell::contract {
namespace {

using model::FilterCondition;
using model::FilterOperator;
using model::FilterSpec;
using model::FilterValue;

TEST(FilterJson, WritesTheCanonicalFormAndReadsItBack) {
  // Each text is canonical: read, written, read and written again it must
  // come back byte for byte.
  const std::vector<std::string> texts = {
      std::string(kEmptyFilterJson),
      R"({"root":{"combinator":"or","items":[{"field_id":"f1","operator":"contains","value":{"kind":"text","value":"a\"b\n"},"json_path":null}]}})",
      R"({"root":{"combinator":"and","items":[{"field_id":"f1","operator":"eq","value":{"kind":"number","value":10.0},"json_path":"/a/0"}]}})",
      R"({"root":{"combinator":"and","items":[{"field_id":"f","operator":"between","value":{"kind":"number_range","start":-1.5,"end":1e300},"json_path":null}]}})",
      R"({"root":{"combinator":"and","items":[{"field_id":"f","operator":"is_any_of","value":{"kind":"number_list","values":[0.1,2.0,-0.0]},"json_path":null}]}})",
      R"({"root":{"combinator":"and","items":[{"field_id":"f","operator":"is_any_of","value":{"kind":"text_list","values":["x","Ü"]},"json_path":null}]}})",
      R"({"root":{"combinator":"and","items":[{"field_id":"f","operator":"is_true","value":{"kind":"boolean","value":true},"json_path":null}]}})",
      R"({"root":{"combinator":"and","items":[{"field_id":"f","operator":"is_empty","value":{"kind":"none"},"json_path":null}]}})",
      R"({"root":{"combinator":"and","items":[{"field_id":"f","operator":"on_or_after","value":{"kind":"date","value":"2026-03-07"},"json_path":null}]}})",
      R"({"root":{"combinator":"and","items":[{"field_id":"f","operator":"between","value":{"kind":"date_range","start":"a","end":"b"},"json_path":null}]}})",
      R"({"root":{"combinator":"and","items":[{"field_id":"f","operator":"before","value":{"kind":"relative_date","value":"last_7_days"},"json_path":null}]}})",
      R"({"root":{"combinator":"and","items":[],"groups":[{"combinator":"or","items":[],"groups":[{"combinator":"and","items":[]}]}]}})",
  };
  for (const auto& text : texts) {
    auto read = filter_spec_from_json(text);
    ASSERT_TRUE(read.has_value()) << text << "\n" << read.error().to_string();
    const std::string written = filter_spec_to_json(*read);
    EXPECT_EQ(written, text);
    EXPECT_EQ(filter_spec_from_json(written).value(), *read);
  }
}

TEST(FilterJson, ReadsLooserForms) {
  struct Case {
    std::string text;
    std::string canonical;
  };
  const std::string empty(kEmptyFilterJson);
  const std::vector<Case> cases = {
      {R"({"root":{"combinator":"and","items":[],"groups":[]}})", empty},
      {R"( {"root":{"items":[],"combinator":{"and":null}}} )"
       "\n",
       empty},
      {R"({"root":["and",[]]})", empty},
      {R"([["and",[],[]]])", empty},
      {R"({"root":{"combinator":"and","items":[{"fieldId":"f","operator":{"is":null},"value":{"value":"x","kind":"text"},"jsonPath":"/p"}]}})",
       R"({"root":{"combinator":"and","items":[{"field_id":"f","operator":"is","value":{"kind":"text","value":"x"},"json_path":"/p"}]}})"},
      {R"({"root":{"combinator":"and","items":[["f","is_empty",{"kind":"none","junk":[1]}]]}})",
       R"({"root":{"combinator":"and","items":[{"field_id":"f","operator":"is_empty","value":{"kind":"none"},"json_path":null}]}})"},
      {R"({"root":{"combinator":"and","items":[["f","eq",["number",3]]]}})",
       R"({"root":{"combinator":"and","items":[{"field_id":"f","operator":"eq","value":{"kind":"number","value":3.0},"json_path":null}]}})"},
  };
  for (const auto& c : cases) {
    auto read = filter_spec_from_json(c.text);
    ASSERT_TRUE(read.has_value()) << c.text << "\n" << read.error().to_string();
    EXPECT_EQ(filter_spec_to_json(*read), c.canonical) << c.text;
  }
}

TEST(FilterJson, RefusesWithTheReaderTexts) {
  auto condition = [](std::string body) { return R"({"root":{"combinator":"and","items":[)" + body + "]}}"; };
  struct Case {
    std::string text;
    std::string message;  // without the position
  };
  const std::vector<Case> cases = {
      {R"({"root":{"combinator":"and"}})", "missing field `items`"},
      {R"({"root":{"combinator":"AND","items":[]}})", "unknown variant `AND`, expected `and` or `or`"},
      {R"({"root":{"combinator":"and","items":null}})", "invalid type: null, expected a sequence"},
      {R"({"root":{"combinator":"and","items":[],"groups":null}})", "invalid type: null, expected a sequence"},
      {R"({"root":{"combinator":"and","items":[],"x":1}})",
       "unknown field `x`, expected one of `combinator`, `items`, `groups`"},
      {R"({})", "missing field `root`"},
      {R"({"root":1})", "invalid type: number, expected struct FilterGroup"},
      {R"("x")", "invalid type: string \"x\", expected struct FilterSpec"},
      {R"({"root":["and"]})", "invalid length 1, expected struct FilterGroup with 3 elements"},
      {condition(R"({"fieldId":"a","field_id":"b","operator":"is","value":{"kind":"none"}})"),
       "duplicate field `field_id`"},
      {condition(R"({"field_id":"a","operator":"is","value":{"kind":"none"},"other":1})"),
       "unknown field `other`, expected one of `fieldId`, `field_id`, `operator`, `value`, `jsonPath`, `json_path`"},
      {condition(R"({"field_id":"a","operator":"matches","value":{"kind":"none"}})"),
       "unknown variant `matches`, expected one of `is_empty`, `is_not_empty`, `is`, `is_not`, `contains`, "
       "`does_not_contain`, `starts_with`, `ends_with`, `domain_is`, `is_any_of`, `is_none_of`, `eq`, `ne`, `lt`, "
       "`lte`, `gt`, `gte`, `is_true`, `is_false`, `before`, `after`, `on_or_before`, `on_or_after`, `between`, "
       "`has_any_of`, `has_all_of`, `has_none_of`, `is_exactly`, `found_by`"},
      {condition(R"({"field_id":"a","operator":"is","value":{"kind":"number","value":1e400}})"), "filter number"},
      {condition(R"({"field_id":"a","operator":"is","value":{"kind":"number","value":"5"}})"),
       "invalid type: string \"5\", expected f64"},
      {condition(R"({"field_id":"a","operator":"is","value":{"kind":"number_list","values":[1,1e999]}})"),
       "filter number"},
      {condition(R"({"field_id":"a","operator":"is","value":{"kind":"text","value":"x","extra":1}})"),
       "unknown field `extra`, expected `value`"},
      {condition(R"({"field_id":"a","operator":"is","value":{"kind":"date_range","start":"x","middle":1}})"),
       "unknown field `middle`, expected `start` or `end`"},
      {condition(R"({"field_id":"a","operator":"is","value":{"kind":"text"}})"), "missing field `value`"},
      {condition(R"({"field_id":"a","operator":"is","value":{"value":"x"}})"), "missing field `kind`"},
      {condition(R"({"field_id":"a","operator":"is","value":{"kind":"texts","value":"x"}})"),
       "unknown variant `texts`, expected one of `text`, `number`, `boolean`, `text_list`, `number_range`, "
       "`number_list`, `none`, `date`, `date_range`, `relative_date`"},
      {condition(R"({"field_id":"a","operator":"is","value":"x"})"),
       "invalid type: string \"x\", expected internally tagged enum FilterValue"},
      {condition(R"({"field_id":"a","operator":"is","value":{"kind":"text","kind":"text","value":"x"}})"),
       "duplicate field `kind`"},
      {condition(R"({"field_id":"a","operator":"is","value":["number_range",1]})"),
       "invalid length 1, expected struct variant FilterValue::NumberRange with 2 elements"},
      {condition(R"({"field_id":"a","operator":"is","value":{"kind":"text","value":5}})"),
       "invalid type: number, expected a string"},
      {std::string(kEmptyFilterJson) + " x", "trailing characters"},
      {std::string(200, '[') + std::string(200, ']'), "recursion limit exceeded"},
  };
  for (const auto& c : cases) {
    auto read = filter_spec_from_json(c.text);
    ASSERT_FALSE(read.has_value()) << c.text;
    EXPECT_EQ(read.error().message, c.message) << c.text;
    EXPECT_TRUE(read.error().has_position()) << c.text;
    EXPECT_TRUE(read.error().to_string().starts_with(c.message + " at line ")) << read.error().to_string();
  }
}

TEST(FilterJson, RefusalsEndWithWhereReadingStopped) {
  struct Case {
    std::string text;
    std::string full;
  };
  const std::vector<Case> cases = {
      {R"({"root":{"combinator":"and"}})", "missing field `items` at line 1 column 28"},
      {R"({"root":{"combinator":"AND","items":[]}})",
       "unknown variant `AND`, expected `and` or `or` at line 1 column 27"},
      {"{\"root\":\n{\"combinator\":\"and\",\"items\":[]}} x", "trailing characters at line 2 column 34"},
      // a filter value is taken whole before its members are read: faults point at its end
      {R"({"root":{"combinator":"and","items":[{"field_id":"a","operator":"is","value":{"kind":"number","value":1e400}}]}})",
       "filter number at line 1 column 108"},
  };
  for (const auto& c : cases) EXPECT_EQ(filter_spec_from_json(c.text).error().to_string(), c.full) << c.text;
}

TEST(FilterJson, KindMemberMayComeLast) {
  auto first = filter_spec_from_json(
      R"({"root":{"combinator":"and","items":[{"field_id":"a","operator":"is","value":{"kind":"text","value":"x"}}]}})");
  auto last = filter_spec_from_json(
      R"({"root":{"combinator":"and","items":[{"field_id":"a","operator":"is","value":{"value":"x","kind":"text"}}]}})");
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first, last);
  EXPECT_EQ(first->root.items.at(0).value, FilterValue(FilterValue::Text{"x"}));
}

TEST(FilterJson, ReadsAFilterInsideALargerDocument) {
  auto doc = platform::json::parse(R"({"filter":{"root":{"combinator":"or","items":[]}},"other":1})").value();
  auto filter = filter_spec_from_value(*doc.get("filter"));
  ASSERT_TRUE(filter.has_value());
  EXPECT_EQ(filter->root.combinator, model::FilterCombinator::Or);
}

TEST(FilterNames, MatchOperatorsAndKindsExactly) {
  EXPECT_EQ(match_filter_operator_name("is_empty").value(), FilterOperator::IsEmpty);
  EXPECT_EQ(match_filter_operator_name("found_by").value(), FilterOperator::FoundBy);
  EXPECT_EQ(match_filter_operator_name("has_all_of").value(), FilterOperator::HasAllOf);
  EXPECT_FALSE(match_filter_operator_name("Is").has_value());
  EXPECT_EQ(match_filter_value_kind_name("relative_date").value(), FilterValue::Kind::RelativeDate);
  EXPECT_EQ(match_filter_value_kind_name("none").value(), FilterValue::Kind::None);
  EXPECT_EQ(match_filter_value_kind_name("Text").error().message,
            "unknown variant `Text`, expected one of `text`, `number`, `boolean`, `text_list`, `number_range`, "
            "`number_list`, `none`, `date`, `date_range`, `relative_date`");
  for (std::size_t i = 0; i < model::kFilterOperatorCount; ++i) {
    auto op = static_cast<FilterOperator>(i);
    EXPECT_EQ(match_filter_operator_name(model::filter_operator_name(op)).value(), op);
  }
}

TEST(SortJson, RoundTripsAndReadsLooserForms) {
  const std::vector<std::string> canonical = {
      std::string(kEmptySortJson),
      R"({"keys":[{"field_id":"a","direction":"asc"},{"field_id":"b","direction":"desc","json_path":"/x"}]})",
  };
  for (const auto& text : canonical) {
    auto read = sort_spec_from_json(text);
    ASSERT_TRUE(read.has_value()) << read.error().to_string();
    EXPECT_EQ(sort_spec_to_json(*read), text);
  }
  struct Case {
    std::string text;
    std::string canonical;
  };
  const std::vector<Case> loose = {
      {R"({"keys":[{"fieldId":"a","direction":{"asc":null},"jsonPath":null}]})",
       R"({"keys":[{"field_id":"a","direction":"asc"}]})"},
      {R"([[["a","desc","/p"]]])", R"({"keys":[{"field_id":"a","direction":"desc","json_path":"/p"}]})"},
      {"{\"keys\":[]} \n\t\r", std::string(kEmptySortJson)},
  };
  for (const auto& c : loose) {
    auto read = sort_spec_from_json(c.text);
    ASSERT_TRUE(read.has_value()) << c.text << "\n" << read.error().to_string();
    EXPECT_EQ(sort_spec_to_json(*read), c.canonical);
  }
}

TEST(SortJson, RefusesWithTheReaderTexts) {
  struct Case {
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases = {
      {R"({"keys":[{"field_id":"a"}]})", "missing field `direction`"},
      {R"({"keys":[{"field_id":"a","direction":"up"}]})", "unknown variant `up`, expected `asc` or `desc`"},
      {R"({"keys":[{"field_id":"a","direction":"asc","x":1}]})",
       "unknown field `x`, expected one of `fieldId`, `field_id`, `direction`, `jsonPath`, `json_path`"},
      {R"({"keys":[{"field_id":"a","direction":{"asc":1}}]})", "invalid type: number, expected unit"},
      {R"({"keys":[{"field_id":"a","direction":{}}]})", "expected value"},
      {R"({"keys":[{"field_id":"a","direction":5}]})", "expected value"},
      {R"([])", "invalid length 0, expected struct SortSpec with 1 element"},
      {R"({"keys":null})", "invalid type: null, expected a sequence"},
      {R"({"keys":[]} x)", "trailing characters"},
      {R"({"keys":[],"keys":[]})", "duplicate field `keys`"},
  };
  for (const auto& c : cases) {
    auto read = sort_spec_from_json(c.text);
    ASSERT_FALSE(read.has_value()) << c.text;
    EXPECT_EQ(read.error().message, c.message) << c.text;
  }
}

TEST(SortJson, HeldDocumentsAcceptEmptyObjectChoices) {
  const platform::json::ReadContext held{.source = platform::json::Source::Document};
  auto doc = platform::json::parse(R"({"field_id":"a","direction":{"desc":{}}})").value();
  EXPECT_EQ(sort_key_from_value(doc, held).value().direction, model::SortDirection::Desc);
  EXPECT_FALSE(sort_key_from_value(doc).has_value());

  auto two = platform::json::parse(R"({"field_id":"a","direction":{"desc":null,"asc":null}})").value();
  EXPECT_EQ(sort_key_from_value(two, held).error().message, "invalid value: map, expected map with a single key");
}

}  // namespace
}  // namespace korvell::contract
