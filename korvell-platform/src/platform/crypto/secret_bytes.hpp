// A fixed-size buffer for key material that is wiped (OPENSSL_cleanse) when it
// is destroyed or moved from, so keys don't linger in freed memory. Move-only:
// copies would leave more places to wipe. Not thread-safe to mutate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "platform/encoding/bytes.hpp"

namespace korvell::platform::crypto {

class SecretBytes {
 public:
  SecretBytes() = default;
  // Zero-filled buffer of the given size.
  explicit SecretBytes(std::size_t size);
  // Copies the bytes; the caller remains responsible for wiping its own copy.
  static SecretBytes copy_of(ByteView bytes);
  static SecretBytes copy_of(std::string_view text) { return copy_of(as_bytes(text)); }

  SecretBytes(SecretBytes&& other) noexcept;
  SecretBytes& operator=(SecretBytes&& other) noexcept;
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;
  ~SecretBytes();

  std::uint8_t* data() { return data_.get(); }
  const std::uint8_t* data() const { return data_.get(); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  ByteView view() const { return {data_.get(), size_}; }
  std::span<std::uint8_t> span() { return {data_.get(), size_}; }
  std::string_view as_string_view() const { return as_text(view()); }

  // Constant-time comparison of contents (sizes are not secret).
  bool equals(ByteView other) const;

 private:
  void wipe();

  std::unique_ptr<std::uint8_t[]> data_;
  std::size_t size_ = 0;
};

}  // namespace korvell::platform::crypto
