#include <gtest/gtest.h>

#include "platform/json/read.hpp"
#include "platform/json/write.hpp"
#include "storage/tables/views/table_version_merge.hpp"

namespace korvell::storage {
namespace {

namespace json = platform::json;

VersionRecord record(const std::string& cells_json, std::optional<std::string> text = std::nullopt) {
  return VersionRecord{json::parse(cells_json).value().as_object(), std::move(text)};
}

// A version holding the given records (id, cells) in that row order.
TableVersion rows(std::vector<std::pair<std::string, std::string>> records) {
  TableVersion v;
  for (auto& [id, cells] : records) {
    v.record_order.push_back(id);
    v.records.emplace(id, record(cells));
  }
  return v;
}

std::string cells_of(const TableVersion& v, const std::string& id) {
  auto it = v.records.find(id);
  return it == v.records.end() ? "<absent>" : json::write(json::Value(it->second.cells));
}

TEST(TableVersionMergeTest, CellsFollowTheOneRule) {
  struct Case {
    std::string name;
    std::string before, after, current;
    std::string merged;
    bool conflict;
  };
  const std::vector<Case> cases = {
      {"untouched since", R"({"f":"a"})", R"({"f":"b"})", R"({"f":"b"})", R"({"f":"a"})", false},
      {"edited again", R"({"f":"a"})", R"({"f":"b"})", R"({"f":"c"})", R"({"f":"a"})", true},
      {"set back by hand", R"({"f":"a"})", R"({"f":"b"})", R"({"f":"a"})", R"({"f":"a"})", true},
      {"null after absent before", R"({})", R"({"f":null})", R"({"f":"z"})", R"({"f":"z"})", false},
      {"added by the change", R"({})", R"({"f":1})", R"({"f":1})", R"({})", false},
      {"added then cleared", R"({})", R"({"f":1})", R"({})", R"({})", true},
      {"numbers by written form", R"({"f":1})", R"({"f":1.0})", R"({"f":1.0})", R"({"f":1})", false},
      {"objects in any order", R"({"f":{"x":1,"y":2}})", R"({"f":{"y":2,"x":1}})", R"({"f":"later"})",
       R"({"f":"later"})", false},
      {"change left other cells", R"({"f":"a","g":"keep"})", R"({"f":"b","g":"keep"})", R"({"f":"b","g":"later"})",
       R"({"f":"a","g":"later"})", false},
  };
  for (const auto& c : cases) {
    auto merged = merge_table_versions(rows({{"r1", c.before}}), rows({{"r1", c.after}}), rows({{"r1", c.current}}));
    EXPECT_TRUE(json_values_equal(json::parse(cells_of(merged.version, "r1")).value(), json::parse(c.merged).value()))
        << c.name << ": " << cells_of(merged.version, "r1");
    std::vector<MergeConflict> expected;
    if (c.conflict) expected.push_back({"r1", "f"});
    EXPECT_EQ(merged.conflicts, expected) << c.name;
  }
}

TEST(TableVersionMergeTest, ChangedCellDropsTheStoredText) {
  TableVersion before = rows({{"r1", R"({"f":"a"})"}});
  TableVersion after = rows({{"r1", R"({"f":"b"})"}});
  TableVersion current = rows({{"r1", R"({"f":"b","g":1})"}});
  current.records["r1"].fields_json = R"({"f":"b","g":1})";
  EXPECT_EQ(merge_table_versions(before, after, current).version.records.at("r1").fields_json, std::nullopt);
  after.records["r1"] = record(R"({"f":"a"})");
  EXPECT_EQ(merge_table_versions(before, after, current).version.records.at("r1").fields_json, R"({"f":"b","g":1})");
}

TEST(TableVersionMergeTest, WholeRecords) {
  struct Case {
    std::string name;
    std::optional<std::string> before, after, current;
    std::string merged;
    bool conflict;
  };
  const std::vector<Case> cases = {
      {"added, untouched", std::nullopt, R"({"f":1})", R"({"f":1})", "<absent>", false},
      {"added, edited since", std::nullopt, R"({"f":1})", R"({"f":2})", "<absent>", true},
      {"added, deleted since", std::nullopt, R"({"f":1})", std::nullopt, "<absent>", true},
      {"deleted by the change", R"({"f":1})", std::nullopt, std::nullopt, R"({"f":1})", false},
      {"deleted, id back since", R"({"f":1})", std::nullopt, R"({"f":9})", R"({"f":1})", true},
      {"deleted later", R"({"f":1})", R"({"f":2})", std::nullopt, "<absent>", false},
      {"only current", std::nullopt, std::nullopt, R"({"f":3})", R"({"f":3})", false},
  };
  auto version = [](const std::optional<std::string>& cells) {
    return cells ? rows({{"r1", *cells}}) : TableVersion{};
  };
  for (const auto& c : cases) {
    auto merged = merge_table_versions(version(c.before), version(c.after), version(c.current));
    EXPECT_EQ(cells_of(merged.version, "r1"), c.merged) << c.name;
    EXPECT_EQ(merged.version.record_order.size(), c.merged == "<absent>" ? 0u : 1u) << c.name;
    std::vector<MergeConflict> expected;
    if (c.conflict) expected.push_back({"r1", ""});
    EXPECT_EQ(merged.conflicts, expected) << c.name;
  }
}

TEST(TableVersionMergeTest, RowOrderKeepsBeforeThenCurrentOnly) {
  TableVersion before = rows({{"b", "{}"}, {"a", "{}"}});
  TableVersion after = rows({{"b", "{}"}, {"a", "{}"}, {"x", "{}"}});
  TableVersion current = rows({{"y", "{}"}, {"a", "{}"}, {"b", "{}"}, {"x", "{}"}});
  auto merged = merge_table_versions(before, after, current);
  EXPECT_EQ(merged.version.record_order, (std::vector<std::string>{"b", "a", "y"}));
  EXPECT_TRUE(merged.conflicts.empty());
}

TEST(TableVersionMergeTest, FieldDefinitionsAndViews) {
  auto field = [](std::string id, std::string label) {
    return FieldDef{id, id, std::move(label), model::FieldType::Text{}};
  };
  TableVersion before, after, current;
  before.fields = {field("f_b", "Company"), field("f_a", "Name")};
  after.fields = {field("f_b", "Employer"), field("f_a", "Name"), field("f_new", "Added")};
  current.fields = {field("f_c", "Later"), field("f_b", "Employer"), field("f_a", "Full name"),
                    field("f_new", "Added")};
  before.views = {SnapshotView{"view_default_t", "Default", true, "{}", "{}", std::nullopt}};
  current.views = {};
  auto merged = merge_table_versions(before, after, current);
  std::vector<std::string> labels;
  for (const auto& f : merged.version.fields) labels.push_back(f.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"Company", "Full name", "Later"}));
  EXPECT_TRUE(merged.conflicts.empty());
  EXPECT_EQ(merged.version.views, before.views);

  current.fields[1].label = "Employer (edited)";
  merged = merge_table_versions(before, after, current);
  EXPECT_EQ(merged.version.fields[0].label, "Company");
  EXPECT_EQ(merged.conflicts, (std::vector<MergeConflict>{{"", "f_b"}}));
}

TEST(TableVersionMergeTest, ConflictsListFieldsFirstThenRecordsByCell) {
  auto field = [](std::string id) { return FieldDef{id, id, id, model::FieldType::Text{}}; };
  TableVersion before = rows({{"r2", R"({"g":1,"f":1})"}, {"r1", R"({"f":1})"}});
  TableVersion after = rows({{"r2", R"({"g":2,"f":2})"}, {"r1", R"({"f":2})"}});
  TableVersion current = rows({{"r2", R"({"g":3,"f":3})"}, {"r1", R"({"f":3})"}});
  before.fields = {field("z")};
  after.fields = {};
  current.fields = {FieldDef{"z", "z", "Z again", model::FieldType::Text{}}};
  auto merged = merge_table_versions(before, after, current);
  EXPECT_EQ(merged.conflicts, (std::vector<MergeConflict>{{"", "z"}, {"r2", "f"}, {"r2", "g"}, {"r1", "f"}}));
}

}  // namespace
}  // namespace korvell::storage
