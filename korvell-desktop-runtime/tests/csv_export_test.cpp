#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "desktop_runtime/export/csv_export.hpp"
#include "storage/tables/fields/column_commands.hpp"
#include "storage/tables/rows/row_commands.hpp"
#include "workspace_fixture.hpp"

namespace korvell::desktop_runtime {
namespace {

class CsvExportTest : public testing::EncryptedWorkspace {
 protected:
  storage::ExportRequest request(storage::ExportDelimiter delimiter = storage::ExportDelimiter::Comma) {
    storage::ExportRequest r;
    r.scope.scope = storage::ExportScope::AllRows{};
    r.table_id = table_id_;
    r.options.delimiter = delimiter;
    return r;
  }
  std::string read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::vector<std::string> folder_files() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder_.path())) {
      if (e.path().extension() != ".sqlite3" && e.path().filename().string().find("workspace") == std::string::npos) {
        names.push_back(e.path().filename().string());
      }
    }
    return names;
  }
};

TEST_F(CsvExportTest, EmptyTableExportsTheMarkAndHeader) {
  auto preview = preview_export(handle_, request());
  ASSERT_TRUE(preview.has_value()) << preview.error().code;
  EXPECT_EQ(preview->row_count, 0u);
  const auto target = folder_.path() / "people.csv";
  auto saved = save_export(handle_, request(), *preview, target);
  ASSERT_TRUE(saved.has_value()) << saved.error().code;
  EXPECT_EQ(read(target), "\xEF\xBB\xBF\"Name\"\r\n");
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_events WHERE action_json = '\"ExportPreviewed\"'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_events WHERE action_json = '\"ExportCompleted\"'"), 1);
}

TEST_F(CsvExportTest, ChangesAfterThePreviewMakeItStale) {
  auto preview = preview_export(handle_, request());
  ASSERT_TRUE(preview.has_value());
  const auto target = folder_.path() / "people.csv";
  std::ofstream(target) << "old";
  // Another option than the previewed one.
  auto other = save_export(handle_, request(storage::ExportDelimiter::Semicolon), *preview, target);
  ASSERT_FALSE(other.has_value());
  EXPECT_EQ(other.error(),
            model::user_error("KORVELL_EXPORT_STALE_PREVIEW", "The export changed. Preview it again before saving."));
  // A new commit since the preview.
  auto added = run_local_command(handle_, kCapabilityEdit, [&](storage::WorkspaceStore& s) {
    return storage::add_column(s, table_id_, std::string("City"), model::FieldType::Text{});
  });
  ASSERT_TRUE(added.has_value());
  auto stale = save_export(handle_, request(), *preview, target);
  ASSERT_FALSE(stale.has_value());
  EXPECT_EQ(stale.error().code, "KORVELL_EXPORT_STALE_PREVIEW");
  EXPECT_EQ(read(target), "old");
  EXPECT_EQ(folder_files(), std::vector<std::string>{"people.csv"});
}

TEST_F(CsvExportTest, CancelledSaveLeavesNoFileAndSaysSo) {
  for (int i = 0; i < 3; ++i) {
    auto row = run_local_command(handle_, kCapabilityEdit,
                                 [&](storage::WorkspaceStore& s) { return storage::add_row(s, table_id_, {}); });
    ASSERT_TRUE(row.has_value()) << row.error().code;
  }
  auto preview = preview_export(handle_, request());
  ASSERT_TRUE(preview.has_value());
  EXPECT_EQ(preview->row_count, 3u);
  const auto target = folder_.path() / "people.csv";
  std::ofstream(target) << "old";
  auto saved = save_export(handle_, request(), *preview, target, [] { return true; });
  ASSERT_TRUE(saved.has_value()) << saved.error().code;
  EXPECT_TRUE(std::holds_alternative<ExportStopped>(*saved));
  EXPECT_EQ(read(target), "old");
  EXPECT_EQ(folder_files(), std::vector<std::string>{"people.csv"});
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_events WHERE action_json = '\"ExportCompleted\"'"), 0);
}

TEST_F(CsvExportTest, UnusableTargetIsAFileError) {
  auto preview = preview_export(handle_, request());
  ASSERT_TRUE(preview.has_value());
  auto saved = save_export(handle_, request(), *preview, folder_.path() / "missing" / "people.csv");
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error(), model::user_error("KORVELL_EXPORT_FILE", "Korvell could not write the export file."));
}

}  // namespace
}  // namespace korvell::desktop_runtime
