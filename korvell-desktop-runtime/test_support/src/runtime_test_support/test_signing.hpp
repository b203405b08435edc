// An Ed25519 key pair made in the test, to sign release manifests.
#pragma once

#include <string>
#include <string_view>

namespace korvell::runtime_test_support {

struct TestSigningKey {
  TestSigningKey();
  ~TestSigningKey();
  TestSigningKey(const TestSigningKey&) = delete;
  TestSigningKey& operator=(const TestSigningKey&) = delete;

  // Standard padded Base64 of the 32-byte public key.
  std::string public_key_base64() const;
  // Standard padded Base64 of the 64-byte signature of `message`.
  std::string sign_base64(std::string_view message) const;

 private:
  void* key_;  // EVP_PKEY
};

}  // namespace korvell::runtime_test_support
