// Reading a CSV file the user picked: its source (the open file with the
// size, modification time and SHA-256 seen at the first read), the decision
// of its encoding, the decoded text as a stream, and a record reader over
// that stream.
//
// Memory stays bounded whatever the file's size: the file is never held
// whole, neither as bytes nor as decoded text. Every pass over it streams
// through a fixed buffer, hashes the bytes as it goes and, at the end,
// proves they are still the ones first scanned (else kind 0). A record is
// held only up to 64 MiB; past that the read fails at the line where the
// record began (a quote that never closes).
//
// Encoding: a byte-order mark (UTF-8, UTF-16LE, UTF-16BE) decides; else a NUL
// byte anywhere refuses the file; else valid UTF-8 is read as is; else ICU's
// charset detector guesses from the start of the file and the matching ICU
// converter decodes, refusing any malformed sequence. Names are the WHATWG
// Encoding Standard's in lower case.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvell::desktop_runtime {

inline constexpr std::size_t kMaxCsvHeaderFields = 256;
inline constexpr std::size_t kMaxCsvSampleRecords = 1000;
inline constexpr std::size_t kMaxCsvRecordBytes = 67108864;

struct CsvReadError {
  std::uint8_t kind = 0;
  std::uint64_t line = 0;  // kinds 7 and 8
  bool operator==(const CsvReadError&) const = default;
};

std::string csv_read_error_text(const CsvReadError& error);

// The open file behind one scan, shared by the scan and its pending import.
struct ImportFile {
  explicit ImportFile(int descriptor) : fd(descriptor) {}
  ~ImportFile();
  ImportFile(const ImportFile&) = delete;
  ImportFile& operator=(const ImportFile&) = delete;
  int fd;
  std::mutex mutex;  // one pass at a time: status, reads and the digest check
};

// What the first pass learned of the bytes, for the encoding decision.
struct ByteProbe {
  bool has_nul = false;
  bool valid_utf8 = true;
  std::string head;  // the first bytes, for the byte-order mark and the detector
};

struct ImportSource {
  std::string name;
  std::int64_t modified_secs = 0;
  std::uint32_t modified_nanos = 0;
  std::shared_ptr<ImportFile> handle;
  std::uint64_t size = 0;
  std::array<std::uint8_t, 32> digest{};
  ByteProbe probe;
};

// Opens read-only and streams the file once. Failure: not a regular file,
// cannot be opened or read, or changed while it was read.
std::optional<ImportSource> open_import_source(const std::filesystem::path& path);

// Streams the file again and compares size, modification time and digest:
// kind 0 on any difference.
std::expected<void, CsvReadError> reread_import_source(const ImportSource& source);

// The encoding the bytes are read with: "utf-8", "utf-8-bom", or a WHATWG
// name. Kinds 1 (no usable decoder for the guess) and 3 (NUL, no UTF-16 mark).
std::expected<std::string, CsvReadError> choose_csv_encoding(const ImportSource& source);

// A pull stream of decoded UTF-8 text.
class TextStream {
 public:
  virtual ~TextStream() = default;
  // The next piece of text; empty at the end.
  virtual std::expected<std::string_view, CsvReadError> next() = 0;
};

// The file's text decoded with `encoding` (as choose_csv_encoding named it).
// Malformed input is kind 1; bytes that differ from the scanned ones are kind
// 0, reported at the end of the stream, so a caller writes nothing before it
// has read the whole stream.
std::expected<std::unique_ptr<TextStream>, CsvReadError> open_import_text(const ImportSource& source,
                                                                          const std::string& encoding);
// For text already in memory (pasted text, tests).
std::unique_ptr<TextStream> memory_text(std::string text);

struct CsvFormat {
  char delimiter = ',';
  bool skip_first_line = false;
};

using CsvRecord = std::vector<std::string>;

// A record reader with its header record read.
class CsvReader {
 public:
  // Sniffs the delimiter (and an Excel "sep=" line) from the first
  // non-blank line when `format` is not given.
  static std::expected<CsvReader, CsvReadError> open(std::unique_ptr<TextStream> text,
                                                     std::optional<CsvFormat> format = std::nullopt);

  const CsvFormat& format() const { return format_; }
  const CsvRecord& header() const { return header_; }
  // True when the text holds nothing but white space.
  bool blank() const { return blank_; }

  // The next record, none at the end; kinds 0, 1, 7 (a record past 64 MiB,
  // at its first line) and 8.
  std::expected<std::optional<CsvRecord>, CsvReadError> next();
  // Reads what is left of the text without parsing it, so that decoding and
  // the digest are checked to the end.
  std::expected<void, CsvReadError> drain();

  CsvReader(CsvReader&&) = default;
  CsvReader& operator=(CsvReader&&) = default;

 private:
  CsvReader() = default;
  std::expected<bool, CsvReadError> fill();

  std::unique_ptr<TextStream> text_;
  CsvFormat format_;
  CsvRecord header_;
  bool blank_ = true;
  std::string pending_;  // text read but not parsed yet
  std::size_t pos_ = 0;
  bool at_end_ = false;
  std::uint64_t line_ = 1;
  bool after_cr_ = false;
  bool has_header_ = false;
};

struct CsvSample {
  std::string encoding;
  std::vector<std::string> headers;
  char delimiter = ',';
  bool skip_first_line = false;
  std::vector<CsvRecord> rows;  // at most 1000
};

// Header labels from the header record: trimmed, "Column N" for blanks, made
// unique case-blind.
std::vector<std::string> csv_header_labels(const CsvRecord& header);

// Reads the header and up to 1000 sample records, and checks the rest of the
// file decodes and is unchanged.
std::expected<CsvSample, CsvReadError> read_csv_sample(const ImportSource& source);
// The same over text in memory (encoding "utf-8").
std::expected<CsvSample, CsvReadError> read_csv_sample_text(std::string text);

}  // namespace korvell::desktop_runtime
