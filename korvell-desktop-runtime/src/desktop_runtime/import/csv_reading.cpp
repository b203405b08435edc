#include "desktop_runtime/import/csv_reading.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unicode/ucnv.h>
#include <unicode/ucsdet.h>
#include <unistd.h>

#include <fmt/format.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "model/import/aliases.hpp"
#include "model/labels.hpp"
#include "platform/unicode/trim.hpp"

namespace korvell::desktop_runtime {

namespace {

constexpr std::size_t kReadChunk = 1 << 20;
constexpr std::size_t kProbeHeadBytes = 1 << 16;

struct FileStatus {
  std::uint64_t size = 0;
  std::int64_t secs = 0;
  std::uint32_t nanos = 0;
  bool operator==(const FileStatus&) const = default;
};

std::optional<FileStatus> regular_file_status(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return FileStatus{static_cast<std::uint64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec),
                    static_cast<std::uint32_t>(st.st_mtim.tv_nsec)};
}

class Sha256Stream {
 public:
  Sha256Stream() : ctx_(EVP_MD_CTX_new()) {
    ok_ = ctx_ != nullptr && EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr) == 1;
  }
  ~Sha256Stream() { EVP_MD_CTX_free(ctx_); }
  Sha256Stream(const Sha256Stream&) = delete;
  Sha256Stream& operator=(const Sha256Stream&) = delete;
  void update(std::string_view bytes) { ok_ = ok_ && EVP_DigestUpdate(ctx_, bytes.data(), bytes.size()) == 1; }
  std::optional<std::array<std::uint8_t, 32>> finish() {
    std::array<std::uint8_t, 32> out{};
    unsigned int length = 0;
    if (!ok_ || EVP_DigestFinal_ex(ctx_, out.data(), &length) != 1 || length != out.size()) return std::nullopt;
    return out;
  }

 private:
  EVP_MD_CTX* ctx_;
  bool ok_ = false;
};

// One read of up to kReadChunk bytes at `offset`; retried on signals.
std::optional<std::size_t> read_at(int fd, std::string& buffer, std::uint64_t offset) {
  buffer.resize(kReadChunk);
  for (;;) {
    ssize_t n = ::pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    buffer.resize(static_cast<std::size_t>(n));
    return static_cast<std::size_t>(n);
  }
}

// Checks that bytes are UTF-8 across chunk boundaries, through ICU's decoder.
class Utf8Check {
 public:
  Utf8Check() {
    UErrorCode status = U_ZERO_ERROR;
    conv_ = ucnv_open("UTF-8", &status);
    if (U_FAILURE(status)) conv_ = nullptr;
    if (conv_ != nullptr) {
      ucnv_setToUCallBack(conv_, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    }
    valid_ = conv_ != nullptr && U_SUCCESS(status);
  }
  ~Utf8Check() {
    if (conv_ != nullptr) ucnv_close(conv_);
  }
  Utf8Check(const Utf8Check&) = delete;
  Utf8Check& operator=(const Utf8Check&) = delete;

  void feed(std::string_view bytes, bool flush) {
    if (!valid_) return;
    const char* source = bytes.data();
    const char* limit = bytes.data() + bytes.size();
    for (;;) {
      UChar* target = scratch_.data();
      UErrorCode status = U_ZERO_ERROR;
      ucnv_toUnicode(conv_, &target, scratch_.data() + scratch_.size(), &source, limit, nullptr, flush, &status);
      if (status == U_BUFFER_OVERFLOW_ERROR) continue;
      if (U_FAILURE(status)) valid_ = false;
      return;
    }
  }
  bool valid() const { return valid_; }

 private:
  UConverter* conv_ = nullptr;
  std::array<UChar, 16384> scratch_{};
  bool valid_ = false;
};

struct PassResult {
  FileStatus status;
  std::array<std::uint8_t, 32> digest{};
};

// Streams the whole file through `visit`, hashing it; fails when it is not a
// regular file, a read fails, or it changed while it was read.
template <typename Visit>
std::optional<PassResult> stream_file(int fd, Visit&& visit) {
  auto before = regular_file_status(fd);
  if (!before) return std::nullopt;
  Sha256Stream hash;
  std::string buffer;
  std::uint64_t offset = 0;
  for (;;) {
    auto n = read_at(fd, buffer, offset);
    if (!n) return std::nullopt;
    if (*n == 0) break;
    hash.update(buffer);
    visit(std::string_view(buffer));
    offset += *n;
  }
  auto after = regular_file_status(fd);
  auto digest = hash.finish();
  if (!after || !digest || *after != *before || offset != before->size) return std::nullopt;
  return PassResult{*before, *digest};
}

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The detector's name as the WHATWG Encoding Standard names it; none for
// encodings that standard has no decoder for.
std::optional<std::string> whatwg_name(std::string_view detected) {
  std::string name(detected);
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  if (name == "iso-8859-1") return "windows-1252";
  if (name == "iso-8859-9") return "windows-1254";
  static constexpr std::string_view kSame[] = {
      "windows-1250", "windows-1251", "windows-1252", "windows-1253", "windows-1254", "windows-1255",
      "windows-1256", "iso-8859-2",   "iso-8859-5",   "iso-8859-6",   "iso-8859-7",   "iso-8859-8",
      "iso-8859-8-i", "koi8-r",       "shift_jis",    "euc-jp",       "iso-2022-jp",  "euc-kr",
      "big5",         "gb18030",      "utf-16le",     "utf-16be"};
  for (auto same : kSame) {
    if (name == same) return name;
  }
  return std::nullopt;
}

std::string icu_converter_name(std::string_view whatwg) {
  if (whatwg == "iso-8859-8-i") return "ISO-8859-8";
  return std::string(whatwg);
}

// The file's bytes as UTF-8 text, through an ICU converter or as they are.
class FileText final : public TextStream {
 public:
  FileText(const ImportSource& source, std::string encoding)
      : source_(source), lock_(source.handle->mutex), encoding_(std::move(encoding)) {}
  ~FileText() override {
    if (conv_ != nullptr) ucnv_close(conv_);
    if (utf8_ != nullptr) ucnv_close(utf8_);
  }

  std::expected<void, CsvReadError> start() {
    auto status = regular_file_status(source_.handle->fd);
    if (!status || *status != FileStatus{source_.size, source_.modified_secs, source_.modified_nanos}) {
      return std::unexpected(CsvReadError{0});
    }
    return {};
  }

  std::expected<std::string_view, CsvReadError> next() override {
    for (;;) {
      if (finished_) return std::string_view();
      auto n = read_at(source_.handle->fd, raw_, offset_);
      if (!n) return std::unexpected(CsvReadError{0});
      const bool last = *n == 0;
      offset_ += *n;
      hash_.update(raw_);
      std::string_view bytes(raw_);
      if (first_) {
        first_ = false;
        if (auto ok = pick_decoder(bytes); !ok) return std::unexpected(ok.error());
      }
      out_.clear();
      if (conv_ == nullptr) {
        out_.assign(bytes);
      } else if (auto ok = decode(bytes, last); !ok) {
        return std::unexpected(ok.error());
      }
      if (last) {
        finished_ = true;
        if (auto ok = verify(); !ok) return std::unexpected(ok.error());
      }
      if (!out_.empty()) return std::string_view(out_);
    }
  }

 private:
  // A leading byte-order mark wins over the given encoding and is dropped.
  std::expected<void, CsvReadError> pick_decoder(std::string_view& bytes) {
    std::string decoder = encoding_;
    if (starts_with(bytes, "\xEF\xBB\xBF")) {
      bytes.remove_prefix(3);
      decoder = "utf-8";
    } else if (starts_with(bytes, "\xFF\xFE")) {
      bytes.remove_prefix(2);
      decoder = "utf-16le";
    } else if (starts_with(bytes, "\xFE\xFF")) {
      bytes.remove_prefix(2);
      decoder = "utf-16be";
    }
    if (decoder == "utf-8" || decoder == "utf-8-bom") return {};
    UErrorCode status = U_ZERO_ERROR;
    conv_ = ucnv_open(icu_converter_name(decoder).c_str(), &status);
    if (U_FAILURE(status) || conv_ == nullptr) return std::unexpected(CsvReadError{1});
    ucnv_setToUCallBack(conv_, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    utf8_ = ucnv_open("UTF-8", &status);
    if (U_FAILURE(status) || utf8_ == nullptr) return std::unexpected(CsvReadError{1});
    return {};
  }

  std::expected<void, CsvReadError> decode(std::string_view bytes, bool flush) {
    const char* source = bytes.data();
    const char* limit = bytes.data() + bytes.size();
    std::array<char, 65536> target_buffer{};
    for (;;) {
      char* target = target_buffer.data();
      UErrorCode status = U_ZERO_ERROR;
      ucnv_convertEx(utf8_, conv_, &target, target_buffer.data() + target_buffer.size(), &source, limit, pivot_.data(),
                     &pivot_source_, &pivot_target_, pivot_.data() + pivot_.size(), first_convert_, flush, &status);
      first_convert_ = false;
      out_.append(target_buffer.data(), static_cast<std::size_t>(target - target_buffer.data()));
      if (status == U_BUFFER_OVERFLOW_ERROR) continue;
      if (U_FAILURE(status)) return std::unexpected(CsvReadError{1});
      return {};
    }
  }

  std::expected<void, CsvReadError> verify() {
    auto status = regular_file_status(source_.handle->fd);
    auto digest = hash_.finish();
    if (!status || *status != FileStatus{source_.size, source_.modified_secs, source_.modified_nanos} ||
        offset_ != source_.size || !digest || *digest != source_.digest) {
      return std::unexpected(CsvReadError{0});
    }
    return {};
  }

  const ImportSource& source_;
  std::unique_lock<std::mutex> lock_;
  std::string encoding_;
  UConverter* conv_ = nullptr;
  UConverter* utf8_ = nullptr;
  std::array<UChar, 16384> pivot_{};
  UChar* pivot_source_ = pivot_.data();
  UChar* pivot_target_ = pivot_.data();
  bool first_convert_ = true;
  Sha256Stream hash_;
  std::string raw_;
  std::string out_;
  std::uint64_t offset_ = 0;
  bool first_ = true;
  bool finished_ = false;
};

class MemoryText final : public TextStream {
 public:
  explicit MemoryText(std::string text) : text_(std::move(text)) {}
  std::expected<std::string_view, CsvReadError> next() override {
    if (given_) return std::string_view();
    given_ = true;
    return std::string_view(text_);
  }

 private:
  std::string text_;
  bool given_ = false;
};

bool is_blank(std::string_view line) { return platform::unicode::trim(line).empty(); }

}  // namespace

ImportFile::~ImportFile() {
  if (fd >= 0) ::close(fd);
}

std::string csv_read_error_text(const CsvReadError& error) {
  switch (error.kind) {
    case 1:
      return "Could not read this CSV encoding. Try 'CSV UTF-8 (Comma delimited)' from Excel.";
    case 2:
      return "This file is empty.";
    case 3:
      return "This file isn't a CSV. Pick a .csv or .tsv file.";
    case 4:
      return "This CSV has more than 256 columns.";
    case 7:
      return fmt::format("Line {} runs past 64 MB. Check it for a quote that never closes.", error.line);
    case 8:
      return fmt::format("Line {} could not be read.", error.line);
    default:
      return "Korvell could not read this CSV file.";
  }
}

std::optional<ImportSource> open_import_source(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  auto file = std::make_shared<ImportFile>(fd);
  ByteProbe probe;
  Utf8Check utf8;
  auto pass = stream_file(fd, [&](std::string_view bytes) {
    if (!probe.has_nul && std::memchr(bytes.data(), 0, bytes.size()) != nullptr) probe.has_nul = true;
    utf8.feed(bytes, false);
    if (probe.head.size() < kProbeHeadBytes) {
      probe.head.append(bytes.substr(0, kProbeHeadBytes - probe.head.size()));
    }
  });
  if (!pass) return std::nullopt;
  utf8.feed({}, true);
  probe.valid_utf8 = utf8.valid();

  ImportSource source;
  const std::string file_name = path.filename().string();
  source.name = file_name.empty() ? "Selected CSV" : file_name;
  {
    Utf8Check name_check;
    name_check.feed(source.name, true);
    if (!name_check.valid()) source.name = "Selected CSV";
  }
  source.modified_secs = pass->status.secs;
  source.modified_nanos = pass->status.nanos;
  source.size = pass->status.size;
  source.digest = pass->digest;
  source.handle = std::move(file);
  source.probe = std::move(probe);
  return source;
}

std::expected<void, CsvReadError> reread_import_source(const ImportSource& source) {
  std::lock_guard lock(source.handle->mutex);
  auto pass = stream_file(source.handle->fd, [](std::string_view) {});
  if (!pass || pass->status != FileStatus{source.size, source.modified_secs, source.modified_nanos} ||
      pass->digest != source.digest) {
    return std::unexpected(CsvReadError{0});
  }
  return {};
}

std::expected<std::string, CsvReadError> choose_csv_encoding(const ImportSource& source) {
  const std::string_view head(source.probe.head);
  if (head.size() >= 3 && starts_with(head, "\xEF\xBB\xBF")) {
    if (!source.probe.valid_utf8) return std::unexpected(CsvReadError{1});
    return std::string("utf-8-bom");
  }
  if (head.size() >= 2 && starts_with(head, "\xFF\xFE")) return std::string("utf-16le");
  if (head.size() >= 2 && starts_with(head, "\xFE\xFF")) return std::string("utf-16be");
  if (source.probe.has_nul) return std::unexpected(CsvReadError{3});
  if (source.probe.valid_utf8) return std::string("utf-8");

  // ICU's detector looks at the start of its input only; the head is that start.
  UErrorCode status = U_ZERO_ERROR;
  UCharsetDetector* detector = ucsdet_open(&status);
  if (U_FAILURE(status)) return std::unexpected(CsvReadError{1});
  ucsdet_setText(detector, head.data(), static_cast<std::int32_t>(head.size()), &status);
  std::int32_t count = 0;
  const UCharsetMatch** matches = ucsdet_detectAll(detector, &count, &status);
  std::optional<std::string> chosen;
  for (std::int32_t i = 0; U_SUCCESS(status) && i < count && !chosen; ++i) {
    UErrorCode name_status = U_ZERO_ERROR;
    const char* name = ucsdet_getName(matches[i], &name_status);
    if (U_SUCCESS(name_status) && name != nullptr) chosen = whatwg_name(name);
  }
  ucsdet_close(detector);
  if (!chosen || *chosen == "utf-16le" || *chosen == "utf-16be") return std::unexpected(CsvReadError{1});
  return *chosen;
}

std::expected<std::unique_ptr<TextStream>, CsvReadError> open_import_text(const ImportSource& source,
                                                                          const std::string& encoding) {
  auto text = std::make_unique<FileText>(source, encoding);
  if (auto ok = text->start(); !ok) return std::unexpected(ok.error());
  return std::unique_ptr<TextStream>(std::move(text));
}

std::unique_ptr<TextStream> memory_text(std::string text) { return std::make_unique<MemoryText>(std::move(text)); }

std::expected<bool, CsvReadError> CsvReader::fill() {
  if (at_end_) return false;
  pending_.erase(0, pos_);
  pos_ = 0;
  auto chunk = text_->next();
  if (!chunk) return std::unexpected(chunk.error());
  if (chunk->empty()) {
    at_end_ = true;
    return false;
  }
  if (blank_ && !is_blank(*chunk)) blank_ = false;
  pending_.append(*chunk);
  return true;
}

std::expected<CsvReader, CsvReadError> CsvReader::open(std::unique_ptr<TextStream> text,
                                                       std::optional<CsvFormat> format) {
  CsvReader reader;
  reader.text_ = std::move(text);
  // Read up to the first non-blank line (bounded by the record cap).
  std::size_t line_start = 0;
  std::optional<std::string_view> first_line;
  std::uint64_t lines_before = 0;
  for (;;) {
    std::size_t lf = reader.pending_.find('\n', line_start);
    while (lf != std::string::npos) {
      std::string_view line(reader.pending_.data() + line_start, lf - line_start);
      if (!is_blank(line)) {
        first_line = line;
        break;
      }
      ++lines_before;
      line_start = lf + 1;
      lf = reader.pending_.find('\n', line_start);
    }
    if (first_line) break;
    if (reader.pending_.size() - line_start > kMaxCsvRecordBytes) break;
    auto more = reader.fill();
    if (!more) return std::unexpected(more.error());
    if (!*more) break;
  }
  if (!first_line && line_start < reader.pending_.size()) {
    std::string_view rest(reader.pending_.data() + line_start, reader.pending_.size() - line_start);
    if (!is_blank(rest)) first_line = rest;
  }
  if (format) {
    reader.format_ = *format;
  } else {
    auto sniffed = model::detect_csv_delimiter(first_line.value_or(std::string_view()));
    reader.format_ = CsvFormat{sniffed.delimiter, sniffed.explicit_marker};
  }
  if (reader.format_.skip_first_line) {
    // The "sep=" line itself, and the blank lines before it, are no records.
    if (first_line) {
      const std::size_t end =
          static_cast<std::size_t>(first_line->data() - reader.pending_.data()) + first_line->size();
      reader.pos_ = end < reader.pending_.size() ? end + 1 : end;
      reader.line_ = 2 + lines_before;
    } else {
      reader.pos_ = reader.pending_.size();
    }
  }
  auto header = reader.next();
  if (!header) {
    if (header.error().kind == 7 || header.error().kind == 0 || header.error().kind == 1) {
      return std::unexpected(header.error());
    }
    return std::unexpected(CsvReadError{5});
  }
  if (*header) reader.header_ = std::move(**header);
  reader.has_header_ = true;
  return reader;
}

std::expected<std::optional<CsvRecord>, CsvReadError> CsvReader::next() {
  enum class State { FieldStart, Unquoted, Quoted, QuoteInQuoted };
  State state = State::FieldStart;
  CsvRecord record;
  std::string field;
  bool started = false;
  std::uint64_t start_line = line_;
  std::size_t record_bytes = 0;
  auto end_field = [&] {
    record.push_back(std::move(field));
    field.clear();
    state = State::FieldStart;
  };
  for (;;) {
    if (pos_ == pending_.size()) {
      auto more = fill();
      if (!more) return std::unexpected(more.error());
      if (!*more) {
        if (!started) return std::optional<CsvRecord>();
        end_field();
        return std::optional<CsvRecord>(std::move(record));
      }
    }
    if (started && record_bytes >= kMaxCsvRecordBytes) return std::unexpected(CsvReadError{7, start_line});
    const char c = pending_[pos_++];
    const bool line_end = c == '\n' || c == '\r';
    if (line_end) {
      if (c == '\n' && after_cr_) {
        after_cr_ = false;
        if (!started) continue;  // the LF of a CRLF that ended the last record
      } else {
        ++line_;
        after_cr_ = c == '\r';
      }
    } else {
      after_cr_ = false;
    }
    if (!started) {
      if (line_end) continue;  // empty lines are no records
      started = true;
      start_line = line_;
    }
    ++record_bytes;
    switch (state) {
      case State::FieldStart:
      case State::Unquoted:
        if (c == format_.delimiter) {
          end_field();
        } else if (line_end) {
          end_field();
          return std::optional<CsvRecord>(std::move(record));
        } else if (c == '"' && state == State::FieldStart) {
          state = State::Quoted;
        } else {
          field.push_back(c);
          state = State::Unquoted;
        }
        break;
      case State::Quoted:
        if (c == '"') {
          state = State::QuoteInQuoted;
        } else {
          field.push_back(c);
        }
        break;
      case State::QuoteInQuoted:
        if (c == '"') {
          field.push_back('"');
          state = State::Quoted;
        } else if (c == format_.delimiter) {
          end_field();
        } else if (line_end) {
          end_field();
          return std::optional<CsvRecord>(std::move(record));
        } else {
          field.push_back(c);
          state = State::Unquoted;
        }
        break;
    }
  }
}

std::expected<void, CsvReadError> CsvReader::drain() {
  pos_ = pending_.size();
  for (;;) {
    auto more = fill();
    if (!more) return std::unexpected(more.error());
    if (!*more) return {};
    pos_ = pending_.size();
  }
}

std::vector<std::string> csv_header_labels(const CsvRecord& header) {
  std::vector<std::string> labels;
  labels.reserve(header.size());
  for (std::size_t i = 0; i < header.size(); ++i) {
    std::string label(platform::unicode::trim(header[i]));
    if (label.empty()) label = fmt::format("Column {}", i + 1);
    labels.push_back(model::unique_label(label, labels));
  }
  return labels;
}

namespace {

std::expected<CsvSample, CsvReadError> sample_from(std::unique_ptr<TextStream> text, std::string encoding) {
  auto reader = CsvReader::open(std::move(text));
  if (!reader) {
    // Decoding and change errors come first; an empty text before the header's.
    return std::unexpected(reader.error());
  }
  CsvSample sample;
  sample.encoding = std::move(encoding);
  sample.delimiter = reader->format().delimiter;
  sample.skip_first_line = reader->format().skip_first_line;
  std::optional<CsvReadError> record_error;
  while (sample.rows.size() < kMaxCsvSampleRecords) {
    auto record = reader->next();
    if (!record) {
      const auto kind = record.error().kind;
      record_error = (kind == 7 || kind == 0 || kind == 1) ? record.error() : CsvReadError{5};
      break;
    }
    if (!*record) break;
    sample.rows.push_back(std::move(**record));
  }
  if (!record_error || record_error->kind == 7) {
    if (auto drained = reader->drain(); !drained) return std::unexpected(drained.error());
  }
  if (reader->blank()) return std::unexpected(CsvReadError{2});
  if (reader->header().empty() || reader->header().size() > kMaxCsvHeaderFields) {
    return std::unexpected(CsvReadError{4});
  }
  if (record_error) return std::unexpected(*record_error);
  sample.headers = csv_header_labels(reader->header());
  return sample;
}

}  // namespace

std::expected<CsvSample, CsvReadError> read_csv_sample(const ImportSource& source) {
  auto encoding = choose_csv_encoding(source);
  if (!encoding) return std::unexpected(encoding.error());
  auto text = open_import_text(source, *encoding);
  if (!text) return std::unexpected(text.error());
  return sample_from(std::move(*text), *encoding);
}

std::expected<CsvSample, CsvReadError> read_csv_sample_text(std::string text) {
  return sample_from(memory_text(std::move(text)), "utf-8");
}

}  // namespace korvell::desktop_runtime
