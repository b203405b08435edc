#include "desktop_runtime/update/staged_release.hpp"

#include <sys/stat.h>

#include <fstream>
#include <map>

#include "desktop_runtime/update/update_manifest.hpp"
#include "platform/archive/safe_tar.hpp"
#include "platform/crypto/sha256.hpp"
#include "platform/encoding/hex.hpp"
#include "platform/files/read_file.hpp"
#include "platform/json/read.hpp"
#include "platform/json/write.hpp"

namespace korvell::desktop_runtime {
namespace {

constexpr std::size_t kSignatureFileCap = 16384;
constexpr std::size_t kRecordCap = 4096;

std::expected<platform::crypto::Sha256Digest, std::string> file_digest(const std::filesystem::path& path,
                                                                       std::uint64_t& size) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected("cannot read " + path.filename().string());
  platform::crypto::Sha256Hasher hasher;
  char buffer[65536];
  size = 0;
  while (in) {
    in.read(buffer, sizeof buffer);
    auto n = static_cast<std::size_t>(in.gcount());
    size += n;
    hasher.update(platform::ByteView(reinterpret_cast<const std::uint8_t*>(buffer), n));
  }
  if (in.bad()) return std::unexpected("cannot read " + path.filename().string());
  return hasher.finalize();
}

std::string line_value(std::string_view text, std::string_view key) {
  std::string prefix = "\n" + std::string(key) + "=";
  auto at = ("\n" + std::string(text)).find(prefix);
  if (at == std::string::npos) return {};
  auto start = at + prefix.size() - 1;
  auto end = text.find('\n', start);
  return std::string(text.substr(start, end - start));
}

}  // namespace

std::string staged_update_record(std::string_view version, std::string_view sha256) {
  platform::json::Object record;
  record.set("version", std::string(version));
  record.set("sha256", std::string(sha256));
  return platform::json::write(platform::json::Value(std::move(record)));
}

std::optional<std::pair<std::string, std::string>> read_staged_record(const std::filesystem::path& path) {
  auto text = platform::files::read_text_file(path, kRecordCap);
  if (!text) return std::nullopt;
  auto value = platform::json::parse(*text);
  if (!value || !value->is_object()) return std::nullopt;
  const auto* version = value->get("version");
  const auto* sha = value->get("sha256");
  if (!version || !version->is_string() || !sha || !sha->is_string()) return std::nullopt;
  return std::pair{version->as_string(), sha->as_string()};
}

std::expected<void, std::string> check_staged_release(const std::filesystem::path& entry, std::string_view key) {
  auto sig = platform::files::read_text_file(entry / kStagedSignatureName, kSignatureFileCap);
  if (!sig) return std::unexpected("no signature");
  constexpr std::string_view kSignatureKey = "signature_v2=";
  auto marker = sig->rfind(kSignatureKey);
  if (marker == std::string::npos || (marker != 0 && (*sig)[marker - 1] != '\n') || !sig->ends_with("\n")) {
    return std::unexpected("malformed signature file");
  }
  std::string signed_lines = sig->substr(0, marker);
  std::string signature = sig->substr(marker + kSignatureKey.size(), sig->size() - marker - kSignatureKey.size() - 1);
  if (!signed_lines.starts_with("korvell-desktop-update-v2\n")) return std::unexpected("malformed signature file");
  if (!verify_signature_v2(signed_lines, signature, key)) return std::unexpected("signature does not verify");
  if (line_value(signed_lines, "platform") != kPlatformKey) return std::unexpected("release for another platform");

  auto record = read_staged_record(entry / kStagedRecordName);
  if (!record) return std::unexpected("no staged record");
  if (record->first != line_value(signed_lines, "version") || record->second != line_value(signed_lines, "sha256")) {
    return std::unexpected("record does not match the signature");
  }

  std::uint64_t size = 0;
  auto digest = file_digest(entry / kStagedArchiveName, size);
  if (!digest) return std::unexpected(digest.error());
  if (platform::encoding::hex_encode(*digest) != line_value(signed_lines, "sha256") ||
      std::to_string(size) != line_value(signed_lines, "size")) {
    return std::unexpected("archive does not match the signature");
  }

  auto members =
      platform::archive::list_tar_gz(entry / kStagedArchiveName, {std::string(kBundleName), kBundleMaxExpandedBytes});
  if (!members) return std::unexpected(members.error().message);
  std::map<std::string, const platform::archive::ArchiveMember*> expected;
  for (const auto& m : *members) expected[m.path] = &m;

  // Every folder above a member exists implicitly, as the unpacking made it.
  std::size_t seen = 0;
  std::error_code ec;
  auto root = entry / kBundleName;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    auto relative = (std::filesystem::path(kBundleName) / std::filesystem::relative(it->path(), root)).generic_string();
    struct stat info {};
    if (::lstat(it->path().c_str(), &info) != 0) return std::unexpected("cannot inspect " + relative);
    auto found = expected.find(relative);
    if (S_ISDIR(info.st_mode)) {
      if (found != expected.end() && !found->second->folder) return std::unexpected("unexpected folder " + relative);
      if (found != expected.end()) ++seen;
      continue;
    }
    if (!S_ISREG(info.st_mode) || found == expected.end() || found->second->folder) {
      return std::unexpected("unexpected entry " + relative);
    }
    std::uint64_t file_size = 0;
    auto file = file_digest(it->path(), file_size);
    if (!file || *file != found->second->digest || (info.st_mode & 07777) != found->second->mode) {
      return std::unexpected("changed file " + relative);
    }
    ++seen;
  }
  if (ec) return std::unexpected("cannot list the bundle");
  if (seen != expected.size() - (expected.count(std::string(kBundleName)) ? 1 : 0)) {
    return std::unexpected("missing files in the bundle");
  }
  return {};
}

}  // namespace korvell::desktop_runtime
