// Writing an export to the file the user chose without ever leaving a partial
// file there: the bytes go through a buffer into a temporary file beside the
// destination, named ".<destination name>.<16 hex digits>.part" (8 random
// bytes), which is forced to stable storage and renamed into place only when
// the export is complete. A writer dropped before that removes its temporary
// file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "model/user_error.hpp"
#include "platform/files/file_error.hpp"
#include "platform/files/unique_fd.hpp"

namespace korvell::storage {

// The limits of every export: rows written, and bytes (InvalidValue
// "export rows" and "export size" when passed).
inline constexpr std::int64_t kMaxExportRows = 100000;
inline constexpr std::uint64_t kMaxExportBytes = 52428800;

inline constexpr std::size_t kExportFileBufferBytes = 64 * 1024;

class ExportFileWriter {
 public:
  ExportFileWriter(platform::files::UniqueFd fd, std::filesystem::path temporary_path);
  ExportFileWriter(ExportFileWriter&& other) noexcept;
  ExportFileWriter& operator=(ExportFileWriter&& other) noexcept;
  ExportFileWriter(const ExportFileWriter&) = delete;
  ExportFileWriter& operator=(const ExportFileWriter&) = delete;
  ~ExportFileWriter();

  const std::filesystem::path& temporary_path() const { return temporary_path_; }
  // A write failed; the file can no longer be finished.
  bool failed() const { return failed_; }

 private:
  friend std::expected<void, platform::files::FileError> write_export_file(ExportFileWriter& writer,
                                                                           std::string_view bytes);
  friend std::expected<void, model::UserError> finish_export_file(ExportFileWriter writer,
                                                                  const std::filesystem::path& destination);

  std::expected<void, platform::files::FileError> flush_buffer();
  void discard();

  platform::files::UniqueFd fd_;
  std::filesystem::path temporary_path_;  // empty once moved into place or discarded
  std::string buffer_;
  bool failed_ = false;
};

// The temporary file for `destination`, created empty. KORVELL_EXPORT_FILE
// when it cannot be created, KORVELL_STORAGE_ERROR when no random id can be had.
std::expected<ExportFileWriter, model::UserError> begin_export_file(const std::filesystem::path& destination);

// Appends the bytes. A failed write marks the writer as failed and returns
// the I/O error; later writes fail at once.
std::expected<void, platform::files::FileError> write_export_file(ExportFileWriter& writer, std::string_view bytes);

// Flushes, forces the file to stable storage and renames it to `destination`
// (which must be the path the writer was begun for). Any failure is
// KORVELL_EXPORT_FILE and leaves nothing behind.
std::expected<void, model::UserError> finish_export_file(ExportFileWriter writer,
                                                         const std::filesystem::path& destination);

}  // namespace korvell::storage
