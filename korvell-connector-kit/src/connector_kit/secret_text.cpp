#include "connector_kit/secret_text.hpp"

#include <openssl/crypto.h>

namespace korvell::connector_kit {

void wipe_string(std::string& text) {
  // The buffer past size() belongs to the string too and may hold an older,
  // longer secret.
  if (text.capacity() > 0) OPENSSL_cleanse(text.data(), text.capacity());
  text.clear();
}

}  // namespace korvell::connector_kit
