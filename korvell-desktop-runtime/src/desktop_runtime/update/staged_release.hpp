// What a staged release folder in "updates" holds, and the check that the
// bundle in it is exactly what the signed feed published. The folder is
// named by the release version and holds:
//   Korvell.app            the unpacked bundle (folder)
//   korvell-update.tar.gz  the downloaded archive, kept for the check
//   korvell-update.sig     the nine signed lines of the manifest, then
//                          "signature_v2=<Base64>\n"
//   korvell-update.json    {"version":"<v>","sha256":"<64 hex>"} (compact,
//                          no line feed), written last
// The check (run in its own process before the swap) verifies the signature
// with the configured key, the archive's size and SHA-256 against the signed
// lines, the record's version against them, and that the bundle's tree holds
// exactly the archive's folders and files with their contents and modes.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace korvell::desktop_runtime {

inline constexpr std::string_view kBundleName = "Korvell.app";
inline constexpr std::string_view kStagedRecordName = "korvell-update.json";
inline constexpr std::string_view kStagedArchiveName = "korvell-update.tar.gz";
inline constexpr std::string_view kStagedSignatureName = "korvell-update.sig";
// The cap on what one release archive may unpack to.
inline constexpr std::uint64_t kBundleMaxExpandedBytes = 4ull * 1024 * 1024 * 1024;

// The record text: {"version":"<v>","sha256":"<hex>"}.
std::string staged_update_record(std::string_view version, std::string_view sha256);
// (version, sha256) of a record file; none when unreadable or malformed.
std::optional<std::pair<std::string, std::string>> read_staged_record(const std::filesystem::path& path);

// Success, or the first mismatch found.
std::expected<void, std::string> check_staged_release(const std::filesystem::path& entry, std::string_view key_base64);

}  // namespace korvell::desktop_runtime
