#include "storage/database/files/secure_wipe.hpp"

#include <openssl/crypto.h>

namespace korvell::storage {

void secure_wipe(void* data, std::size_t size) {
  if (data != nullptr && size > 0) OPENSSL_cleanse(data, size);
}

void secure_wipe(std::string& text) {
  // Grow to the capacity first so the bytes past size() are ours to wipe.
  text.resize(text.capacity());
  secure_wipe(text.data(), text.size());
  text.clear();
}

}  // namespace korvell::storage
