// Damaged copies of valid stored filters and sorts through their readers, as
// stored texts and as members of held documents: a value or an error, never a
// crash. A filter or sort read is written in its canonical form, which reads
// back as the same value and writes the same text again.
#include <gtest/gtest.h>

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contract/interface/filter_json.hpp"
#include "contract/interface/sort_json.hpp"
#include "platform/json/read.hpp"
#include "platform/testing/seeded_mutation.hpp"

namespace korvell::contract {
namespace {

namespace json = platform::json;

template <typename Spec>
struct StoredForm {
  std::expected<Spec, json::Error> (*from_json)(std::string_view);
  std::expected<Spec, json::Error> (*from_value)(const json::Value&, const json::ReadContext&);
  std::string (*to_json)(const Spec&);
};

// Runs the mutated texts through both readers and gives how many were read.
template <typename Spec>
int read_and_write_back(const StoredForm<Spec>& form, platform::testing::SeededMutator& mutator, int rounds) {
  const json::ReadContext held{.source = json::Source::Document};
  int accepted = 0;
  auto check_written_back = [&](const Spec& spec, const std::string& shown) {
    const std::string written = form.to_json(spec);
    auto again = form.from_json(written);
    ASSERT_TRUE(again) << shown << " wrote " << written << ": " << again.error().to_string();
    EXPECT_EQ(*again, spec) << shown << " wrote " << written;
    EXPECT_EQ(form.to_json(*again), written) << shown;
  };
  for (int round = 0; round < rounds && !::testing::Test::HasFailure(); ++round) {
    const std::string input = mutator.next();
    const std::string shown = ::testing::PrintToString(input);
    std::optional<Spec> read;
    if (auto spec = form.from_json(input)) {
      read = *spec;
      check_written_back(*spec, shown);
    } else {
      EXPECT_FALSE(spec.error().message.empty()) << shown;
    }
    if (auto document = json::parse(input)) {
      if (auto spec = form.from_value(*document, held)) {
        check_written_back(*spec, shown + " (held)");
        if (!read) read = *spec;
      }
    }
    if (read) {
      ++accepted;
      mutator.keep(input, form.to_json(*read));
    }
  }
  return accepted;
}

const std::vector<std::string> kStructureTokens = {"{",
                                                   "}",
                                                   "[",
                                                   "]",
                                                   ",",
                                                   ":",
                                                   "\"",
                                                   "null",
                                                   "true",
                                                   "false",
                                                   "{}",
                                                   "[]",
                                                   "\\u0000",
                                                   "\\ud800",
                                                   "\xC3\xA9",
                                                   "\xFF",
                                                   "0",
                                                   "-0.0",
                                                   "1e400",
                                                   "1e-400",
                                                   "5e-324",
                                                   "1.7976931348623157e308",
                                                   "9007199254740993",
                                                   "0.1"};

TEST(FilterSortFuzz, MutatedFiltersReadOrFailCleanlyAndWriteBackEqual) {
  const std::vector<std::string> filters = {
      std::string(kEmptyFilterJson),
      R"({"root":{"combinator":"or","items":[{"field_id":"f1","operator":"contains","value":{"kind":"text",)"
      R"("value":"a\"b\n"},"json_path":null}]}})",
      R"({"root":{"combinator":"and","items":[{"field_id":"f","operator":"between","value":{"kind":"number_range",)"
      R"("start":-1.5,"end":1e300},"json_path":"/a/0"},{"field_id":"g","operator":"is_any_of","value":)"
      R"({"kind":"number_list","values":[0.1,2.0,-0.0]},"json_path":null}]}})",
      R"({"root":{"combinator":"and","items":[{"field_id":"f","operator":"has_any_of","value":{"kind":"text_list",)"
      R"("values":["x","\u00dc"]},"json_path":null},{"field_id":"f","operator":"is_true","value":{"kind":"boolean",)"
      R"("value":true},"json_path":null},{"field_id":"f","operator":"is_empty","value":{"kind":"none"},)"
      R"("json_path":null}]}})",
      R"({"root":{"combinator":"and","items":[{"field_id":"d","operator":"on_or_after","value":{"kind":"date",)"
      R"("value":"2026-03-07"},"json_path":null},{"field_id":"d","operator":"between","value":{"kind":"date_range",)"
      R"("start":"a","end":"b"},"json_path":null},{"field_id":"d","operator":"before","value":)"
      R"({"kind":"relative_date","value":"last_7_days"},"json_path":null}]}})",
      R"({"root":{"combinator":"and","items":[],"groups":[{"combinator":"or","items":[],"groups":)"
      R"([{"combinator":"and","items":[]}]}]}})",
      // The looser forms readers also take.
      R"( {"root":{"items":[],"combinator":{"and":null}}} )",
      R"([["or",[["f","eq",["number",3]]],[["and",[],[]]]]])",
      R"({"root":{"combinator":"and","items":[{"fieldId":"f","operator":{"is":null},"value":{"value":"x",)"
      R"("kind":"text"},"jsonPath":"/p"}]}})",
  };
  std::vector<std::string> tokens = kStructureTokens;
  for (auto name : model::filter_operator_names()) tokens.push_back("\"" + std::string(name) + "\"");
  for (auto name : model::filter_value_kind_names()) tokens.push_back("\"" + std::string(name) + "\"");
  for (std::string_view member : {"root", "combinator", "items", "groups", "field_id", "fieldId", "operator", "value",
                                  "values", "json_path", "kind", "start", "end", "and", "or"}) {
    tokens.push_back("\"" + std::string(member) + "\":");
  }
  platform::testing::SeededMutator mutator(0x66696c, filters, tokens);
  const StoredForm<model::FilterSpec> form{filter_spec_from_json, filter_spec_from_value, filter_spec_to_json};
  EXPECT_GT(read_and_write_back(form, mutator, 8000), 150);
}

TEST(FilterSortFuzz, MutatedSortsReadOrFailCleanlyAndWriteBackEqual) {
  const std::vector<std::string> sorts = {
      std::string(kEmptySortJson),
      R"({"keys":[{"field_id":"a","direction":"asc"},{"field_id":"b","direction":"desc","json_path":"/x"}]})",
      R"({"keys":[{"fieldId":"a","direction":{"asc":null},"jsonPath":null}]})",
      R"([[["a","desc","/p"],{"direction":"asc","field_id":"\u00e9\n"}]])",
      "{\"keys\":[]} \n\t\r",
  };
  std::vector<std::string> tokens = kStructureTokens;
  for (std::string_view token : {R"("keys":)", R"("field_id":)", R"("fieldId":)", R"("direction":)", R"("json_path":)",
                                 R"("jsonPath":)", R"("asc")", R"("desc")", R"({"desc":{}})", R"({"asc":null})"}) {
    tokens.emplace_back(token);
  }
  platform::testing::SeededMutator mutator(0x736f7274, sorts, tokens);
  const StoredForm<model::SortSpec> form{sort_spec_from_json, sort_spec_from_value, sort_spec_to_json};
  EXPECT_GT(read_and_write_back(form, mutator, 6000), 150);
}

}  // namespace
}  // namespace korvell::contract
