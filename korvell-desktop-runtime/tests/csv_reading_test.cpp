#include <gtest/gtest.h>

#include <fstream>

#include "desktop_runtime/import/csv_reading.hpp"
#include "temp_folder.hpp"

namespace korvell::desktop_runtime {
namespace {

std::filesystem::path fixture(const std::string& name) {
  return std::filesystem::path(KORVELL_TEST_DATA_DIR) / "csv" / name;
}

std::expected<CsvSample, CsvReadError> sample_of(const std::filesystem::path& path) {
  auto source = open_import_source(path);
  if (!source) return std::unexpected(CsvReadError{0});
  return read_csv_sample(*source);
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

struct ReadCase {
  std::string file;
  std::string encoding;
  std::vector<std::string> headers;
  char delimiter = ',';
  bool skip_first_line = false;
  std::vector<CsvRecord> rows;
};

TEST(CsvReadingTest, ReadsTheFixtures) {
  const std::vector<ReadCase> cases = {
      {"utf8.csv", "utf-8", {"Name", "Email"}, ',', false, {{"Ada", "ada@example.org"}, {"Bob", "bob@example.org"}}},
      {"utf8_bom.csv",
       "utf-8-bom",
       {"Name", "Email"},
       ',',
       false,
       {{"Ada", "ada@example.org"}, {"Bob", "bob@example.org"}}},
      {"utf16le_bom.csv", "utf-16le", {"Name", "City"}, ',', false, {{"Jos\xC3\xA9", "Z\xC3\xBCrich"}}},
      {"utf16be_bom.csv", "utf-16be", {"Name", "City"}, ',', false, {{"Jos\xC3\xA9", "Z\xC3\xBCrich"}}},
      {"sep_semicolon.csv", "utf-8", {"Name", "Age"}, ';', true, {{"Ada", "36"}, {"Bob", "41"}}},
      {"quoted_line_breaks.csv",
       "utf-8",
       {"Name", "Note"},
       ',',
       false,
       {{"Ada", "first line\nsecond line"}, {"Bob \"the builder\"", "plain"}}},
      // The rest of the file after an unclosed quote is that record's last field.
      {"unclosed_quote.csv", "utf-8", {"Name", "Note"}, ',', false, {{"Ada", "ok"}, {"Bob,never closed\nCarl,x\n"}}},
      {"labels.csv", "utf-8", {"Name", "Column 2", "name 2"}, ',', false, {{"1", "2", "3"}}},
      {"ragged.csv", "utf-8", {"A", "B", "C"}, ',', false, {{"1", "2"}, {"1", "2", "3", "4"}, {"5", "6", "7"}}},
      {"tabs.csv", "utf-8", {"A", "B", "C"}, '\t', false, {{"1", "2", "3"}}},
      {"cr_only.csv", "utf-8", {"A", "B"}, ',', false, {{"1", "2"}, {"3", "4"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto sample = sample_of(fixture(c.file));
    ASSERT_TRUE(sample.has_value()) << csv_read_error_text(sample.error());
    EXPECT_EQ(sample->encoding, c.encoding);
    EXPECT_EQ(sample->headers, c.headers);
    EXPECT_EQ(sample->delimiter, c.delimiter);
    EXPECT_EQ(sample->skip_first_line, c.skip_first_line);
    EXPECT_EQ(sample->rows, c.rows);
  }
}

TEST(CsvReadingTest, LegacyEncodingIsGuessedAndDecoded) {
  auto sample = sample_of(fixture("windows1252.csv"));
  ASSERT_TRUE(sample.has_value()) << csv_read_error_text(sample.error());
  EXPECT_EQ(sample->encoding, "windows-1252");
  EXPECT_EQ(sample->headers, (std::vector<std::string>{"Name", "City", "Note"}));
  ASSERT_EQ(sample->rows.size(), 31u);  // the fixture repeats its header line as data
  EXPECT_EQ(sample->rows[0], (CsvRecord{"Jos\xC3\xA9", "Z\xC3\xBCrich",
                                        "cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
                                        "e"}));
  EXPECT_EQ(sample->rows[2][2], "\xE2\x82\xAC 12 \xE2\x80\x93 tr\xC3\xA8s cher");
}

TEST(CsvReadingTest, RefusesWithTheUsersSentence) {
  struct Case {
    std::string file;
    CsvReadError error;
    std::string sentence;
  };
  const std::vector<Case> cases = {
      {"bom_only.csv", {2}, "This file is empty."},
      {"blank.csv", {2}, "This file is empty."},
      {"utf16le_no_bom.csv", {3}, "This file isn't a CSV. Pick a .csv or .tsv file."},
      {"nul_byte.csv", {3}, "This file isn't a CSV. Pick a .csv or .tsv file."},
      {"header_257.csv", {4}, "This CSV has more than 256 columns."},
      {"sep_only.csv", {4}, "This CSV has more than 256 columns."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto sample = sample_of(fixture(c.file));
    ASSERT_FALSE(sample.has_value());
    EXPECT_EQ(sample.error(), c.error);
    EXPECT_EQ(csv_read_error_text(sample.error()), c.sentence);
  }
  auto widest = sample_of(fixture("header_256.csv"));
  ASSERT_TRUE(widest.has_value());
  EXPECT_EQ(widest->headers.size(), 256u);
}

TEST(CsvReadingTest, InvalidUtf8AfterAMarkIsAnEncodingError) {
  testing::TempFolder folder;
  write_file(folder.path() / "bad.csv", "\xEF\xBB\xBFName\nJos\xE9\n");
  auto sample = sample_of(folder.path() / "bad.csv");
  ASSERT_FALSE(sample.has_value());
  EXPECT_EQ(csv_read_error_text(sample.error()),
            "Could not read this CSV encoding. Try 'CSV UTF-8 (Comma delimited)' from Excel.");
}

TEST(CsvReadingTest, SamplesStopAtAThousandRecords) {
  testing::TempFolder folder;
  std::string text = "n\n";
  for (int i = 0; i < 1500; ++i) text += std::to_string(i) + "\n";
  write_file(folder.path() / "many.csv", text);
  auto sample = sample_of(folder.path() / "many.csv");
  ASSERT_TRUE(sample.has_value());
  EXPECT_EQ(sample->rows.size(), 1000u);
  EXPECT_EQ(sample->rows.back(), CsvRecord{"999"});
}

TEST(CsvReadingTest, AFileChangedAfterTheScanIsRefused) {
  testing::TempFolder folder;
  const auto path = folder.path() / "people.csv";
  write_file(path, "Name\nAda\n");
  auto source = open_import_source(path);
  ASSERT_TRUE(source.has_value());
  EXPECT_TRUE(reread_import_source(*source).has_value());
  // Other bytes of the same size, written in place.
  {
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(5);
    out << "Bob";
  }
  EXPECT_EQ(reread_import_source(*source).error(), CsvReadError{0});
  auto sample = read_csv_sample(*source);
  ASSERT_FALSE(sample.has_value());
  EXPECT_EQ(csv_read_error_text(sample.error()), "Korvell could not read this CSV file.");
}

TEST(CsvReadingTest, NotARegularFileCannotBeOpened) {
  testing::TempFolder folder;
  EXPECT_FALSE(open_import_source(folder.path()).has_value());
  EXPECT_FALSE(open_import_source(folder.path() / "missing.csv").has_value());
}

TEST(CsvReadingTest, AQuoteThatNeverClosesInAHugeFileIsReportedAtItsLine) {
  testing::TempFolder folder;
  const auto path = folder.path() / "huge.csv";
  {
    std::ofstream out(path, std::ios::binary);
    out << "sep=;\nA;B\n1;2\n3;4\n\"open";
    const std::string block(1 << 20, 'x');
    for (int i = 0; i < 65; ++i) out << block;
    out << "\n5;6\n";
  }
  auto sample = sample_of(path);
  ASSERT_FALSE(sample.has_value());
  EXPECT_EQ(sample.error(), (CsvReadError{7, 5}));
  EXPECT_EQ(csv_read_error_text(sample.error()), "Line 5 runs past 64 MB. Check it for a quote that never closes.");
}

TEST(CsvReadingTest, AnOverLongHeaderAfterASepLineIsOnLineTwo) {
  testing::TempFolder folder;
  const auto path = folder.path() / "wide.csv";
  {
    std::ofstream out(path, std::ios::binary);
    out << "sep=,\n\"";
    const std::string block(1 << 20, 'y');
    for (int i = 0; i < 65; ++i) out << block;
  }
  auto sample = sample_of(path);
  ASSERT_FALSE(sample.has_value());
  EXPECT_EQ(sample.error(), (CsvReadError{7, 2}));
}

}  // namespace
}  // namespace korvell::desktop_runtime
