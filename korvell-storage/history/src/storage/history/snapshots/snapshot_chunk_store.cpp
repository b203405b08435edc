#include "storage/history/snapshots/snapshot_chunk_store.hpp"

#include <sqlite3.h>

#include <array>
#include <limits>

#include "platform/compression/zstd_codec.hpp"
#include "platform/crypto/aes_gcm.hpp"
#include "platform/crypto/blake3_hash.hpp"
#include "platform/crypto/hkdf.hpp"
#include "platform/crypto/random_bytes.hpp"
#include "platform/crypto/secret_bytes.hpp"
#include "platform/encoding/hex.hpp"
#include "storage/database/files/secure_wipe.hpp"
#include "storage/database/sqlite/connection.hpp"

namespace korvell::storage {

namespace {

namespace crypto = platform::crypto;

constexpr std::string_view kKeySalt = "korvell snapshot chunk kdf v1";
constexpr std::string_view kKeyInfo = "korvell snapshot chunk aes-gcm key";
constexpr std::string_view kAadLabel = "korvell snapshot chunk aad";
static_assert(kKeySalt.size() == 29 && kKeyInfo.size() == 34 && kAadLabel.size() == 26);

constexpr std::string_view kPlain = "plain";
constexpr std::string_view kZstd = "zstd";
constexpr int kZstdLevel = 3;
constexpr std::size_t kMaxAadPart = 65'535;

// Wipes a byte buffer when it goes out of scope, on every path.
struct WipeOnExit {
  platform::Bytes& bytes;
  ~WipeOnExit() { secure_wipe(bytes.data(), bytes.size()); }
};

Result<crypto::SecretBytes> derive_chunk_key(const DatabaseKey& key) {
  auto derived = crypto::hkdf_sha256(platform::ByteView(key.bytes()), platform::as_bytes(kKeySalt),
                                     platform::as_bytes(kKeyInfo), crypto::kAes256KeySize);
  if (!derived) return invalid_value("vc cas");
  return std::move(*derived);
}

Result<platform::Bytes> chunk_aad(std::string_view workspace_id, std::string_view table_id,
                                  std::string_view chunk_hash) {
  platform::Bytes aad(kAadLabel.begin(), kAadLabel.end());
  for (std::string_view part : {workspace_id, table_id, chunk_hash}) {
    if (part.size() > kMaxAadPart) return invalid_value("vc cas aad");
    aad.push_back(static_cast<std::uint8_t>(part.size() >> 8));
    aad.push_back(static_cast<std::uint8_t>(part.size() & 0xff));
    aad.insert(aad.end(), part.begin(), part.end());
  }
  return aad;
}

Result<bool> is_zstd(std::string_view compression) {
  if (compression == kZstd) return true;
  if (compression == kPlain) return false;
  return invalid_value("vc cas chunk codec");
}

}  // namespace

std::string snapshot_content_hash(platform::ByteView bytes) {
  auto digest = crypto::blake3(bytes);
  return "blake3_" + platform::encoding::hex_encode(digest);
}

Result<StoredChunk> put_snapshot_chunk(Connection& connection, const DatabaseKey& key, std::string_view workspace_id,
                                       std::string_view table_id, platform::ByteView payload,
                                       std::int64_t created_at_utc_ms) {
  StoredChunk stored{snapshot_content_hash(payload), payload.size(), false};
  {
    auto probe =
        connection.cached("SELECT compression FROM vc_snapshot_chunks WHERE workspace_id = ?1 AND chunk_hash = ?2");
    if (!probe) return std::unexpected(probe.error());
    if (!(*probe)->bind(1, workspace_id) || !(*probe)->bind(2, std::string_view(stored.chunk_hash))) {
      return storage_failed();
    }
    auto row = (*probe)->step();
    if (!row) return std::unexpected(row.error());
    if (*row) {
      auto zstd = is_zstd((*probe)->column_text(0));
      if (!zstd) return std::unexpected(zstd.error());
      stored.compressed = *zstd;
      return stored;
    }
  }

  platform::Bytes compressed;
  WipeOnExit wipe_compressed{compressed};
  if (payload.size() <= kMaxCompressedChunkBytes) {
    auto frame = platform::compression::zstd_compress(payload, kZstdLevel);
    if (!frame) return storage_failed();
    compressed = std::move(*frame);
    if (compressed.size() < payload.size()) {
      stored.compressed = true;
    } else {
      secure_wipe(compressed.data(), compressed.size());
      compressed.clear();
    }
  }
  const platform::ByteView stored_bytes = stored.compressed ? platform::ByteView(compressed) : payload;

  auto chunk_key = derive_chunk_key(key);
  if (!chunk_key) return std::unexpected(chunk_key.error());
  std::array<std::uint8_t, crypto::kAesGcmNonceSize> nonce{};
  struct NonceWipe {
    std::array<std::uint8_t, crypto::kAesGcmNonceSize>& n;
    ~NonceWipe() { secure_wipe(n.data(), n.size()); }
  } wipe_nonce{nonce};
  if (!crypto::fill_random(nonce)) return fail(ModelError::EntropyUnavailable{});
  auto aad = chunk_aad(workspace_id, table_id, stored.chunk_hash);
  if (!aad) return std::unexpected(aad.error());
  auto sealed = crypto::aes256_gcm_seal(chunk_key->view(), nonce, stored_bytes, *aad);
  if (!sealed) return storage_failed();

  auto insert = connection.cached(
      "INSERT OR IGNORE INTO vc_snapshot_chunks (workspace_id, chunk_hash, ciphertext, nonce, plaintext_size, "
      "compression, table_id, created_at_utc_ms) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
  if (!insert) return std::unexpected(insert.error());
  auto& s = **insert;
  if (!s.bind(1, workspace_id) || !s.bind(2, std::string_view(stored.chunk_hash)) || !s.bind_blob(3, *sealed) ||
      !s.bind_blob(4, nonce) || !s.bind(5, static_cast<std::int64_t>(payload.size())) ||
      !s.bind(6, stored.compressed ? kZstd : kPlain) || !s.bind(7, table_id) || !s.bind(8, created_at_utc_ms)) {
    return storage_failed();
  }
  if (auto r = s.run(); !r) return std::unexpected(r.error());
  return stored;
}

Result<platform::Bytes> open_snapshot_chunk(Connection& connection, const DatabaseKey& key,
                                            std::string_view workspace_id, std::string_view table_id,
                                            std::string_view chunk_hash) {
  platform::Bytes nonce;
  platform::Bytes ciphertext;
  std::int64_t plaintext_size = 0;
  std::string compression;
  {
    auto select = connection.cached(
        "SELECT nonce, ciphertext, plaintext_size, compression FROM vc_snapshot_chunks "
        "WHERE workspace_id = ?1 AND chunk_hash = ?2");
    if (!select) return std::unexpected(select.error());
    auto& s = **select;
    if (!s.bind(1, workspace_id) || !s.bind(2, chunk_hash)) return storage_failed();
    auto row = s.step();
    if (!row) return std::unexpected(row.error());
    if (!*row) return invalid_value("vc cas chunk missing");
    if (s.column_type(0) != SQLITE_BLOB || s.column_type(1) != SQLITE_BLOB || s.column_type(2) != SQLITE_INTEGER ||
        s.column_type(3) != SQLITE_TEXT) {
      return storage_failed();
    }
    nonce = s.column_blob(0);
    ciphertext = s.column_blob(1);
    plaintext_size = s.column_int64(2);
    compression = s.column_text(3);
  }
  WipeOnExit wipe_nonce{nonce};
  if (nonce.size() != crypto::kAesGcmNonceSize) return invalid_value("vc cas nonce");
  auto chunk_key = derive_chunk_key(key);
  if (!chunk_key) return std::unexpected(chunk_key.error());
  auto aad = chunk_aad(workspace_id, table_id, chunk_hash);
  if (!aad) return std::unexpected(aad.error());
  if (ciphertext.size() < crypto::kAesGcmTagSize) return storage_failed();
  auto opened = crypto::aes256_gcm_open(chunk_key->view(), nonce, ciphertext, *aad);
  if (!opened) return storage_failed();
  platform::Bytes decrypted = std::move(*opened);

  auto zstd = is_zstd(compression);
  if (!zstd) {
    secure_wipe(decrypted.data(), decrypted.size());
    return std::unexpected(zstd.error());
  }
  platform::Bytes plaintext;
  if (*zstd) {
    WipeOnExit wipe_decrypted{decrypted};
    if (plaintext_size < 0 || static_cast<std::uint64_t>(plaintext_size) > kMaxCompressedChunkBytes) {
      return invalid_value("vc cas chunk size");
    }
    auto decoded = platform::compression::zstd_decompress(decrypted, static_cast<std::size_t>(plaintext_size));
    if (!decoded) return storage_failed();
    plaintext = std::move(*decoded);
    if (plaintext.size() != static_cast<std::size_t>(plaintext_size)) {
      secure_wipe(plaintext.data(), plaintext.size());
      return storage_failed();
    }
  } else {
    plaintext = std::move(decrypted);
  }
  if (snapshot_content_hash(plaintext) != chunk_hash) {
    secure_wipe(plaintext.data(), plaintext.size());
    return storage_failed();
  }
  return plaintext;
}

}  // namespace korvell::storage
