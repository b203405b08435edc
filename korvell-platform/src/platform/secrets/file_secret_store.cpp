// File format of the secrets file (UTF-8 lines, each ending in '\n'):
//
//   korvell-secrets 1
//   <service> <account> <secret>
//   ...
//
// Each field is URL-safe base64 without padding, so no field can contain the
// separators. Items are unique by (service, account). A file with another
// first line, or a line that does not parse, is refused rather than rewritten,
// so no item is ever silently dropped.
#include "platform/secrets/file_secret_store.hpp"

#include <openssl/crypto.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/crypto/wiped_string.hpp"
#include "platform/encoding/base64.hpp"
#include "platform/files/atomic_write.hpp"
#include "platform/files/file_lock.hpp"
#include "platform/files/owner_only.hpp"
#include "platform/files/read_file.hpp"
#include "platform/secrets/file_store_warning.hpp"

namespace korvell::platform::secrets {
namespace {

using encoding::Base64;

constexpr std::string_view kHeader = "korvell-secrets 1";
constexpr const char* kFolderName = "secrets";
constexpr const char* kFileName = "secrets.txt";
constexpr const char* kLockName = "secrets.lock";
// Generous for a few hundred tokens and keys; a larger file is not ours.
constexpr std::size_t kMaxFileSize = 16u << 20;

struct Item {
  std::string service;
  std::string account;
  crypto::SecretBytes secret;
};

std::unexpected<SecretError> storage_error(std::string message) {
  return std::unexpected(SecretError{SecretError::Kind::storage, std::move(message)});
}

std::expected<std::vector<Item>, SecretError> parse(std::string_view text, const std::filesystem::path& file) {
  std::vector<Item> items;
  auto damaged = [&](std::size_t line) {
    // The line number only: the line itself holds secrets.
    return storage_error("secrets file " + file.string() + " is damaged at line " + std::to_string(line));
  };
  std::size_t line_no = 0;
  while (!text.empty()) {
    ++line_no;
    std::size_t eol = text.find('\n');
    if (eol == std::string_view::npos) return damaged(line_no);
    std::string_view line = text.substr(0, eol);
    text.remove_prefix(eol + 1);
    if (line_no == 1) {
      if (line != kHeader) return storage_error("secrets file " + file.string() + " has an unknown format");
      continue;
    }
    std::size_t a = line.find(' ');
    std::size_t b = a == std::string_view::npos ? a : line.find(' ', a + 1);
    if (b == std::string_view::npos || line.find(' ', b + 1) != std::string_view::npos) return damaged(line_no);
    auto service = encoding::base64_decode(line.substr(0, a), Base64::url_safe_no_pad);
    auto account = encoding::base64_decode(line.substr(a + 1, b - a - 1), Base64::url_safe_no_pad);
    auto secret = encoding::base64_decode(line.substr(b + 1), Base64::url_safe_no_pad);
    if (!service || !account || !secret || service->empty() || account->empty()) return damaged(line_no);
    items.push_back(
        {std::string(as_text(*service)), std::string(as_text(*account)), crypto::SecretBytes::copy_of(*secret)});
    OPENSSL_cleanse(secret->data(), secret->size());
  }
  if (line_no == 0) return damaged(1);  // an empty file lost even its header
  return items;
}

crypto::WipedString serialize(const std::vector<Item>& items) {
  crypto::WipedString out;
  std::size_t size = kHeader.size() + 1;
  for (const Item& item : items) size += 2 * (item.service.size() + item.account.size() + item.secret.size()) + 8;
  out.text.reserve(size);  // one allocation, so no unwiped copies are left behind
  out.text.append(kHeader).push_back('\n');
  for (const Item& item : items) {
    out.text += encoding::base64_encode(as_bytes(item.service), Base64::url_safe_no_pad);
    out.text.push_back(' ');
    out.text += encoding::base64_encode(as_bytes(item.account), Base64::url_safe_no_pad);
    out.text.push_back(' ');
    crypto::WipedString secret(encoding::base64_encode(item.secret.view(), Base64::url_safe_no_pad));
    out.text += secret.text;
    out.text.push_back('\n');
  }
  return out;
}

std::expected<std::vector<Item>, SecretError> load(const std::filesystem::path& file) {
  auto raw = files::read_text_file(file, kMaxFileSize);
  if (!raw) {
    if (raw.error().kind == files::FileError::Kind::not_found) return std::vector<Item>{};
    return storage_error(raw.error().message);
  }
  crypto::WipedString text(std::move(*raw));
  return parse(text.text, file);
}

std::vector<Item>::iterator find(std::vector<Item>& items, std::string_view service, std::string_view account) {
  return std::find_if(items.begin(), items.end(),
                      [&](const Item& i) { return i.service == service && i.account == account; });
}

}  // namespace

FileSecretStore::FileSecretStore(const std::filesystem::path& data_folder)
    : folder_(data_folder / kFolderName), file_(folder_ / kFileName), lock_(folder_ / kLockName) {
  warn_file_secret_store_once(file_);
}

std::expected<std::optional<crypto::SecretBytes>, SecretError> FileSecretStore::do_get(std::string_view service,
                                                                                       std::string_view account) {
  // No lock: the file is only ever replaced whole by a rename.
  auto items = load(file_);
  if (!items) return std::unexpected(items.error());
  auto it = find(*items, service, account);
  if (it == items->end()) return std::optional<crypto::SecretBytes>{};
  return std::optional<crypto::SecretBytes>(std::move(it->secret));
}

std::expected<void, SecretError> FileSecretStore::do_set(std::string_view service, std::string_view account,
                                                         std::string_view secret) {
  if (auto ok = files::ensure_owner_only_folder(folder_); !ok) return storage_error(ok.error().message);
  auto lock = files::FileLock::acquire(lock_);
  if (!lock) return storage_error(lock.error().message);
  auto items = load(file_);
  if (!items) return std::unexpected(items.error());
  auto it = find(*items, service, account);
  if (it != items->end()) {
    it->secret = crypto::SecretBytes::copy_of(secret);
  } else {
    items->push_back({std::string(service), std::string(account), crypto::SecretBytes::copy_of(secret)});
  }
  crypto::WipedString text = serialize(*items);
  auto written = files::write_file_atomically(file_, as_bytes(text.text), files::kOwnerOnlyFileMode);
  if (!written) return storage_error(written.error().message);
  return {};
}

std::expected<bool, SecretError> FileSecretStore::do_remove(std::string_view service, std::string_view account) {
  std::error_code ec;
  if (!std::filesystem::exists(folder_, ec)) return false;
  auto lock = files::FileLock::acquire(lock_);
  if (!lock) return storage_error(lock.error().message);
  auto items = load(file_);
  if (!items) return std::unexpected(items.error());
  auto it = find(*items, service, account);
  if (it == items->end()) return false;
  items->erase(it);
  crypto::WipedString text = serialize(*items);
  auto written = files::write_file_atomically(file_, as_bytes(text.text), files::kOwnerOnlyFileMode);
  if (!written) return storage_error(written.error().message);
  return true;
}

}  // namespace korvell::platform::secrets
