// Unpacking a downloaded gzip-compressed tar archive without letting it reach
// outside its folder: every member must lie under one top folder, with no
// root, no ".." and no links, devices or other special members; the unpacked
// total is capped from the headers before a byte is written; modes keep at
// most 0755 (no set-user-id). The same walk can list the members with the
// SHA-256 of each file, to check an unpacked tree against its archive later.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/crypto/sha256.hpp"

namespace korvell::platform::archive {

struct ArchiveError {
  // True for a fault of the archive itself (paths, links, size, damage);
  // false for a failure of the disk.
  bool invalid_data = true;
  std::string message;
};

inline constexpr std::string_view kUnexpectedPath = "archive contains an unexpected path";
inline constexpr std::string_view kLinkOrSpecial = "archive contains a link or special file";
inline constexpr std::string_view kExpandsTooLarge = "archive expands too large";

struct TarRules {
  std::string top_dir;  // every member lies under this component (empty: anything)
  std::uint64_t max_expanded_bytes = 0;
};

// Unpacks into `destination`, which must exist; files are created exclusively.
std::expected<void, ArchiveError> unpack_tar_gz(const std::filesystem::path& archive,
                                                const std::filesystem::path& destination, const TarRules& rules);

struct ArchiveMember {
  std::string path;  // relative, "." components dropped, joined with "/"
  bool folder = false;
  std::uint32_t mode = 0;         // permission bits as unpacked (masked with 0755)
  crypto::Sha256Digest digest{};  // files only
};

// The members under the same rules, in archive order.
std::expected<std::vector<ArchiveMember>, ArchiveError> list_tar_gz(const std::filesystem::path& archive,
                                                                    const TarRules& rules);

}  // namespace korvell::platform::archive
