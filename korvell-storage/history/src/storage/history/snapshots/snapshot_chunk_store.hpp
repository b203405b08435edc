// The content-addressed store of version snapshot chunks, one row of
// vc_snapshot_chunks per chunk and workspace:
//   workspace_id, chunk_hash ("blake3_" + 64 lowercase hex digits of the
//   BLAKE3 digest of the payload JSON), ciphertext (AES-256-GCM output with
//   the 16-byte tag appended), nonce (12 bytes), plaintext_size (payload
//   length), compression ("zstd" when a level-3 zstd frame is smaller than
//   the payload and the payload is at most 64 MiB, else "plain"), table_id
//   (of the first put), created_at_utc_ms (of the first put).
// The cipher key is HKDF-SHA256 of the workspace database key under fixed
// labels; the additional data binds the ciphertext to its workspace, table
// and hash: a fixed 26-byte label, then each of the three as a 2-byte
// big-endian length and its bytes. A row is written once and never updated.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/encoding/bytes.hpp"
#include "storage/database/keys/database_key.hpp"
#include "storage/database/storage_result.hpp"

namespace korvell::storage {

class Connection;

inline constexpr std::size_t kMaxCompressedChunkBytes = 67'108'864;

// "blake3_" followed by the 64 lowercase hex digits of the digest.
std::string snapshot_content_hash(platform::ByteView bytes);

struct StoredChunk {
  std::string chunk_hash;
  std::uint64_t plaintext_size = 0;
  bool compressed = false;
};

// Stores the payload under its hash unless the workspace already holds it,
// in the caller's transaction. InvalidValue "vc cas chunk codec" / "vc cas"
// / "vc cas aad", EntropyUnavailable, StorageFailed.
Result<StoredChunk> put_snapshot_chunk(Connection& connection, const DatabaseKey& key, std::string_view workspace_id,
                                       std::string_view table_id, platform::ByteView payload,
                                       std::int64_t created_at_utc_ms);

// The verified payload. The table id must be the one the chunk is bound to.
// InvalidValue "vc cas chunk missing" / "vc cas nonce" / "vc cas" /
// "vc cas aad" / "vc cas chunk codec" / "vc cas chunk size"; StorageFailed
// for a wrong tag, a size or hash mismatch and engine failures. The caller
// wipes the returned bytes once used.
Result<platform::Bytes> open_snapshot_chunk(Connection& connection, const DatabaseKey& key,
                                            std::string_view workspace_id, std::string_view table_id,
                                            std::string_view chunk_hash);

}  // namespace korvell::storage
