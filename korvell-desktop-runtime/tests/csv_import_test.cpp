#include <gtest/gtest.h>

#include <fstream>

#include "desktop_runtime/import/import_job.hpp"
#include "storage/records/table_schema.hpp"
#include "workspace_fixture.hpp"

namespace korvell::desktop_runtime {
namespace {

using Mapping = ImportColumnMapping;

class CsvImportTest : public testing::EncryptedWorkspace {
 protected:
  std::filesystem::path write_csv(const std::string& text, const std::string& name = "people.csv") {
    const auto path = folder_.path() / name;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    return path;
  }
  ImportScan scan(const std::filesystem::path& path) {
    auto result = scan_import_file(std::nullopt, table_id_, path, runtime_, handle_);
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().code);
    return result.value_or(ImportScan{});
  }
  CommandResult<storage::CommitRecord> apply(const std::string& job, std::vector<Mapping> mappings,
                                             ImportRunMode mode = ImportRunMode::FollowTable) {
    ApplyImportRequest request{std::string("user_7"), job, table_id_, std::move(mappings), mode};
    return apply_import_command(request, runtime_, *handle_.store);
  }
  std::string checked_job(const std::filesystem::path& path) {
    auto s = scan(path);
    EXPECT_TRUE(s.job_id.has_value());
    EXPECT_TRUE(mark_import_checked(runtime_.registry, *s.job_id, std::nullopt, 0).has_value());
    return *s.job_id;
  }
  std::vector<storage::FieldDef> fields() {
    return with_store([&](storage::WorkspaceStore& s) { return storage::load_table_fields(s, table_id_).value(); });
  }
  std::string name_field() { return fields().at(0).id; }

  ImportRuntime runtime_;
};

TEST_F(CsvImportTest, ScanProposesTargetsAndRegistersThePendingImport) {
  auto s = scan(write_csv("Name,E-mail Address,Score\nAda,ada@example.org,3\n"));
  EXPECT_TRUE(s.errors.empty());
  ASSERT_EQ(s.columns.size(), 3u);
  EXPECT_EQ(std::get<Mapping::ExistingField>(s.columns[0].target.target).field_id, name_field());
  const auto& email = std::get<Mapping::NewField>(s.columns[1].target.target);
  EXPECT_EQ(email.key, "email");
  EXPECT_EQ(s.columns[1].hint, "Matched alias: email");
  EXPECT_EQ(std::get<Mapping::NewField>(s.columns[2].target.target).key, "score");
  EXPECT_EQ(s.encoding, "utf-8");
  EXPECT_EQ(runtime_.registry.entries.size(), 1u);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_events WHERE action_json = '\"ImportPreviewed\"'"), 1);
}

TEST_F(CsvImportTest, UnreadableCsvGivesTheSentenceAndRegistersNothing) {
  auto s = scan(write_csv(std::string("Name\nA\0b\n", 9)));
  EXPECT_FALSE(s.job_id.has_value());
  EXPECT_EQ(s.errors, std::vector<std::string>{"This file isn't a CSV. Pick a .csv or .tsv file."});
  EXPECT_TRUE(runtime_.registry.entries.empty());
}

TEST_F(CsvImportTest, AppliesRowsWithOriginAndCountsMisfits) {
  const auto path = write_csv("Name,Score,Note\nAda,3,first\nBob,lots,\n,,\n,many,\n");
  const auto job = checked_job(path);
  auto commit =
      apply(job, {Mapping{Mapping::ExistingField{name_field()}},
                  Mapping{Mapping::NewField{"score", "Score", model::FieldType::Number{}}}, Mapping{Mapping::Skip{}}});
  ASSERT_TRUE(commit.has_value()) << commit.error().code;
  EXPECT_EQ(commit->message, "Import CSV");
  EXPECT_EQ(commit->actor_id, "user_7");
  EXPECT_EQ(commit->summary.note, "2 values didn't fit their fields and were left empty");
  // The blank row is dropped; the row whose only value did not fit is kept empty.
  EXPECT_EQ(commit->summary.rows_added, 3u);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_records WHERE table_id = '" + table_id_ + "'"), 3);
  const auto all = fields();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[2].key, "list_import_origin");
  EXPECT_EQ(all[2].label, "Source");
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_record_data WHERE fields ->> '$." + all[2].id +
                  "' = '{\"korvell_source\":\"csv:" + job + "\"}'"),
            3);
  EXPECT_TRUE(runtime_.registry.entries.empty());
  // Committed: a second apply finds nothing.
  auto again =
      apply(job, {Mapping{Mapping::ExistingField{name_field()}}, Mapping{Mapping::Skip{}}, Mapping{Mapping::Skip{}}});
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error(), model::user_error("KORVELL_INVALID_INPUT", "Korvell could not complete that action."));
}

TEST_F(CsvImportTest, FileEditedAfterTheScanIsRefusedAndTheImportStaysAvailable) {
  const auto path = write_csv("Name\nAda\n");
  const auto job = checked_job(path);
  write_csv("Name\nEve\n");
  auto refused = apply(job, {Mapping{Mapping::ExistingField{name_field()}}});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code, "KORVELL_INVALID_INPUT");
  EXPECT_FALSE(runtime_.registry.entries.at(job).taken);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_records"), 0);
}

TEST_F(CsvImportTest, FailedJobReleasesThePendingImportForAnotherTry) {
  const auto job = checked_job(write_csv("Name,Extra\nAda,x\n"));
  auto bad = apply(job, {Mapping{Mapping::Skip{}}, Mapping{Mapping::Skip{}}});
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().code, "KORVELL_INVALID_INPUT");
  EXPECT_FALSE(runtime_.registry.entries.at(job).taken);
  auto good = apply(job, {Mapping{Mapping::ExistingField{name_field()}}, Mapping{Mapping::Skip{}}});
  ASSERT_TRUE(good.has_value()) << good.error().code;
}

TEST_F(CsvImportTest, UncheckedImportOrCloudSlotIsRefused) {
  auto s = scan(write_csv("Name\nAda\n"));
  auto unchecked = apply(*s.job_id, {Mapping{Mapping::ExistingField{name_field()}}});
  EXPECT_EQ(unchecked.error().code, "KORVELL_INVALID_INPUT");
  runtime_.scope_slot.binding = ImportScopeSlot::Binding::Cloud;
  auto cloud = scan_import_file(std::nullopt, table_id_, write_csv("Name\nAda\n"), runtime_, handle_);
  EXPECT_EQ(cloud.error(), model::user_error("KORVELL_AUTH_UNAUTHORIZED", "Korvell could not complete that action."));
}

TEST_F(CsvImportTest, MappingChecksRefuseBeforeAnythingIsWritten) {
  const auto job = checked_job(write_csv("A,B\n1,2\n"));
  const std::string name = name_field();
  const std::vector<std::vector<Mapping>> refused = {
      {Mapping{Mapping::Skip{}}, Mapping{Mapping::Skip{}}},
      {Mapping{Mapping::ExistingField{name}}, Mapping{Mapping::ExistingField{name}}},
      {Mapping{Mapping::NewField{"bad key", "B", model::FieldType::Text{}}}, Mapping{Mapping::Skip{}}},
      {Mapping{Mapping::NewField{"b", "B", model::FieldType::Text{}}},
       Mapping{Mapping::NewField{"b", "C", model::FieldType::Text{}}}},
      {Mapping{Mapping::ExistingField{"field_unknown"}}, Mapping{Mapping::Skip{}}},
  };
  for (const auto& mappings : refused) {
    auto result = apply(job, mappings);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().code, "KORVELL_INVALID_INPUT");
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_records"), 0);
}

TEST(ImportRowsTest, MultiSelectChoicesComeFromTheFileInFirstSpelling) {
  const std::string text = "Tags\n\"A, b\"\n\"a,C\"\n";
  CsvReaderFactory open = [&] { return CsvReader::open(memory_text(text)); };
  auto plan = build_import_rows("tbl_1", open, 1,
                                {Mapping{Mapping::NewField{"tags", "Tags", model::FieldType::MultiSelect{}}}}, {});
  ASSERT_TRUE(plan.has_value()) << plan.error().message();
  const auto* config = plan->new_fields.at(0).type.select_config();
  ASSERT_NE(config, nullptr);
  ASSERT_EQ(config->choices.size(), 3u);
  EXPECT_EQ(config->choices[0].name, "A");
  EXPECT_EQ(config->choices[1].name, "b");
  EXPECT_EQ(config->choices[2].name, "C");
  EXPECT_EQ(config->choices[2].color, model::ChoiceColor::Teal);
  EXPECT_EQ(plan->rows.size(), 2u);
}

TEST(ImportRowsTest, ARaggedRowFailsTheWholeImport) {
  const std::string text = "A,B\n1,2\n3\n";
  CsvReaderFactory open = [&] { return CsvReader::open(memory_text(text)); };
  auto plan = build_import_rows(
      "tbl_1", open, 2, {Mapping{Mapping::NewField{"a", "A", model::FieldType::Text{}}}, Mapping{Mapping::Skip{}}}, {});
  ASSERT_FALSE(plan.has_value());
  EXPECT_EQ(plan.error(), model::ModelError::invalid_value("csv row"));
}

TEST(ImportRowsTest, MisfitNotes) {
  EXPECT_EQ(misfit_note(0), std::nullopt);
  EXPECT_EQ(misfit_note(1), "1 value didn't fit its field and was left empty");
  EXPECT_EQ(misfit_note(3), "3 values didn't fit their fields and were left empty");
}

}  // namespace
}  // namespace korvell::desktop_runtime
