// A cryptographic operation that could not be carried out: bad key or nonce
// sizes, a refused authentication tag, or a failure inside OpenSSL. Messages
// never carry key or plaintext material.
#pragma once

#include <string>

namespace korvell::platform::crypto {

struct CryptoError {
  std::string message;
};

}  // namespace korvell::platform::crypto
