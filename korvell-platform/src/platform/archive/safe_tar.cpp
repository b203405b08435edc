#include "platform/archive/safe_tar.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include "platform/files/unique_fd.hpp"

namespace korvell::platform::archive {
namespace {

constexpr std::size_t kReadBlock = 32768;
constexpr std::size_t kCopyChunk = 8192;

struct ReaderFree {
  void operator()(struct archive* a) const { archive_read_free(a); }
};

ArchiveError invalid(std::string_view message) { return ArchiveError{true, std::string(message)}; }

// The path rule: no root, no "..", "." dropped, under the top folder.
std::optional<std::vector<std::string>> member_components(std::string_view name, const std::string& top_dir) {
  if (name.empty() || name.front() == '/') return std::nullopt;
  std::vector<std::string> parts;
  while (!name.empty()) {
    auto slash = name.find('/');
    std::string_view part = name.substr(0, slash);
    name = slash == std::string_view::npos ? std::string_view() : name.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") return std::nullopt;
    parts.emplace_back(part);
  }
  if (parts.empty()) return std::nullopt;
  if (!top_dir.empty() && parts.front() != top_dir) return std::nullopt;
  return parts;
}

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) {
    if (!out.empty()) out += '/';
    out += p;
  }
  return out;
}

struct Member {
  std::string path;
  bool folder;
  std::uint32_t mode;
  std::int64_t size;
};

// Walks the members; `on_member` reads the file data through the reader.
std::expected<void, ArchiveError> walk(
    const std::filesystem::path& file, const TarRules& rules,
    const std::function<std::expected<void, ArchiveError>(struct archive*, const Member&)>& on_member) {
  std::unique_ptr<struct archive, ReaderFree> reader(archive_read_new());
  if (!reader) return std::unexpected(ArchiveError{false, "cannot start the archive reader"});
  archive_read_support_filter_gzip(reader.get());
  archive_read_support_format_tar(reader.get());
  if (archive_read_open_filename(reader.get(), file.c_str(), kReadBlock) != ARCHIVE_OK) {
    return std::unexpected(
        invalid(archive_error_string(reader.get()) ? archive_error_string(reader.get()) : "archive cannot be read"));
  }
  std::uint64_t total = 0;
  while (true) {
    archive_entry* entry = nullptr;
    int rc = archive_read_next_header(reader.get(), &entry);
    if (rc == ARCHIVE_EOF) break;
    if (rc != ARCHIVE_OK) {
      const char* why = archive_error_string(reader.get());
      return std::unexpected(invalid(why ? why : "archive is damaged"));
    }
    const char* name = archive_entry_pathname(entry);
    auto parts = member_components(name ? name : "", rules.top_dir);
    if (!parts) return std::unexpected(invalid(kUnexpectedPath));
    auto type = archive_entry_filetype(entry);
    bool folder = type == AE_IFDIR;
    if (!folder && (type != AE_IFREG || archive_entry_hardlink(entry) != nullptr)) {
      return std::unexpected(invalid(kLinkOrSpecial));
    }
    std::int64_t size = folder ? 0 : archive_entry_size(entry);
    if (size < 0) return std::unexpected(invalid("archive is damaged"));
    total = total + static_cast<std::uint64_t>(size) < total ? UINT64_MAX : total + static_cast<std::uint64_t>(size);
    if (total > rules.max_expanded_bytes) return std::unexpected(invalid(kExpandsTooLarge));
    Member member{joined(*parts), folder, static_cast<std::uint32_t>(archive_entry_perm(entry)) & 0755, size};
    if (auto ok = on_member(reader.get(), member); !ok) return ok;
  }
  return {};
}

// Reads the member's data in pieces; `sink` consumes each.
std::expected<void, ArchiveError> read_data(
    struct archive* reader, std::int64_t size,
    const std::function<std::expected<void, ArchiveError>(const char*, std::size_t)>& sink) {
  char buffer[kCopyChunk];
  std::int64_t done = 0;
  while (true) {
    la_ssize_t n = archive_read_data(reader, buffer, sizeof buffer);
    if (n < 0) {
      const char* why = archive_error_string(reader);
      return std::unexpected(invalid(why ? why : "archive is damaged"));
    }
    if (n == 0) break;
    done += n;
    if (done > size) return std::unexpected(invalid("archive is damaged"));
    if (auto ok = sink(buffer, static_cast<std::size_t>(n)); !ok) return ok;
  }
  return {};
}

ArchiveError disk_error(const std::string& what, const std::filesystem::path& path) {
  return ArchiveError{false, what + " " + path.string() + ": " + std::strerror(errno)};
}

}  // namespace

std::expected<void, ArchiveError> unpack_tar_gz(const std::filesystem::path& archive,
                                                const std::filesystem::path& destination, const TarRules& rules) {
  return walk(archive, rules, [&](struct archive* reader, const Member& member) -> std::expected<void, ArchiveError> {
    auto target = destination / member.path;
    std::error_code ec;
    if (member.folder) {
      std::filesystem::create_directories(target, ec);
      if (ec) return std::unexpected(ArchiveError{false, "cannot create " + target.string() + ": " + ec.message()});
      return {};
    }
    std::filesystem::create_directories(target.parent_path(), ec);
    if (ec) return std::unexpected(ArchiveError{false, "cannot create " + target.string() + ": " + ec.message()});
    files::UniqueFd fd(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd) return std::unexpected(disk_error("cannot create", target));
    auto copied =
        read_data(reader, member.size, [&](const char* data, std::size_t n) -> std::expected<void, ArchiveError> {
          while (n > 0) {
            ssize_t w = ::write(fd.get(), data, n);
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) return std::unexpected(disk_error("cannot write", target));
            data += w;
            n -= static_cast<std::size_t>(w);
          }
          return {};
        });
    if (!copied) return copied;
    if (::fchmod(fd.get(), member.mode) != 0) return std::unexpected(disk_error("cannot set the mode of", target));
    if (fd.reset() != 0) return std::unexpected(disk_error("cannot close", target));
    return {};
  });
}

std::expected<std::vector<ArchiveMember>, ArchiveError> list_tar_gz(const std::filesystem::path& archive,
                                                                    const TarRules& rules) {
  std::vector<ArchiveMember> members;
  auto walked =
      walk(archive, rules, [&](struct archive* reader, const Member& member) -> std::expected<void, ArchiveError> {
        ArchiveMember out{member.path, member.folder, member.mode, {}};
        if (!member.folder) {
          crypto::Sha256Hasher hasher;
          auto read =
              read_data(reader, member.size, [&](const char* data, std::size_t n) -> std::expected<void, ArchiveError> {
                hasher.update(ByteView(reinterpret_cast<const std::uint8_t*>(data), n));
                return {};
              });
          if (!read) return read;
          out.digest = hasher.finalize();
        }
        members.push_back(std::move(out));
        return {};
      });
  if (!walked) return std::unexpected(walked.error());
  return members;
}

}  // namespace korvell::platform::archive
