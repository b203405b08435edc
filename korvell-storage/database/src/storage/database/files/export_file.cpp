#include "storage/database/files/export_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <utility>

#include "platform/crypto/random_bytes.hpp"
#include "platform/encoding/hex.hpp"
#include "storage/database/files/durable_files.hpp"

namespace korvell::storage {

namespace {

using platform::files::file_error_from_errno;
using platform::files::FileError;

std::unexpected<model::UserError> export_file_failed() {
  return std::unexpected(model::user_error(model::user_error_code::kExportFile, model::user_error_text::kExportFile));
}

std::expected<void, FileError> write_all(int fd, std::string_view bytes, const std::filesystem::path& path) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(file_error_from_errno(errno, "cannot write", path));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace

ExportFileWriter::ExportFileWriter(platform::files::UniqueFd fd, std::filesystem::path temporary_path)
    : fd_(std::move(fd)), temporary_path_(std::move(temporary_path)) {
  buffer_.reserve(kExportFileBufferBytes);
}

ExportFileWriter::ExportFileWriter(ExportFileWriter&& other) noexcept
    : fd_(std::move(other.fd_)),
      temporary_path_(std::exchange(other.temporary_path_, {})),
      buffer_(std::move(other.buffer_)),
      failed_(other.failed_) {}

ExportFileWriter& ExportFileWriter::operator=(ExportFileWriter&& other) noexcept {
  if (this != &other) {
    discard();
    fd_ = std::move(other.fd_);
    temporary_path_ = std::exchange(other.temporary_path_, {});
    buffer_ = std::move(other.buffer_);
    failed_ = other.failed_;
  }
  return *this;
}

ExportFileWriter::~ExportFileWriter() { discard(); }

void ExportFileWriter::discard() {
  fd_.reset();
  if (!temporary_path_.empty()) ::unlink(temporary_path_.c_str());
  temporary_path_.clear();
  buffer_.clear();
}

std::expected<void, FileError> ExportFileWriter::flush_buffer() {
  auto written = write_all(fd_.get(), buffer_, temporary_path_);
  buffer_.clear();
  if (!written) failed_ = true;
  return written;
}

std::expected<ExportFileWriter, model::UserError> begin_export_file(const std::filesystem::path& destination) {
  const auto name = destination.filename();
  if (name.empty() || name == "." || name == "..") return export_file_failed();
  std::array<std::uint8_t, 8> id{};
  if (!platform::crypto::fill_random(id)) {
    return std::unexpected(
        model::user_error(model::user_error_code::kStorageError, model::user_error_text::kActionFailed));
  }
  auto temporary =
      destination.parent_path() / ("." + name.string() + "." + platform::encoding::hex_encode(id) + ".part");
  platform::files::UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!fd) return export_file_failed();
  return ExportFileWriter(std::move(fd), std::move(temporary));
}

std::expected<void, FileError> write_export_file(ExportFileWriter& writer, std::string_view bytes) {
  if (writer.failed_ || !writer.fd_) {
    return std::unexpected(file_error_from_errno(EIO, "cannot write", writer.temporary_path_));
  }
  if (writer.buffer_.size() + bytes.size() <= kExportFileBufferBytes) {
    writer.buffer_.append(bytes);
    return {};
  }
  if (auto flushed = writer.flush_buffer(); !flushed) return flushed;
  if (bytes.size() >= kExportFileBufferBytes) {
    auto written = write_all(writer.fd_.get(), bytes, writer.temporary_path_);
    if (!written) writer.failed_ = true;
    return written;
  }
  writer.buffer_.append(bytes);
  return {};
}

std::expected<void, model::UserError> finish_export_file(ExportFileWriter writer,
                                                         const std::filesystem::path& destination) {
  if (writer.failed_ || !writer.fd_) return export_file_failed();
  if (!writer.flush_buffer()) return export_file_failed();
  if (!full_flush(writer.fd_.get())) return export_file_failed();
  if (writer.fd_.reset() != 0) return export_file_failed();
  if (::rename(writer.temporary_path_.c_str(), destination.c_str()) != 0) return export_file_failed();
  // The temporary name is gone; nothing is left for the writer to remove.
  writer.temporary_path_.clear();
  if (!sync_parent_folder(destination)) return export_file_failed();
  return {};
}

}  // namespace korvell::storage
