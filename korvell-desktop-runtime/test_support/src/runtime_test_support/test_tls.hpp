// A throw-away certificate authority and a server certificate for 127.0.0.1
// and localhost signed by it, made fresh by each test.
#pragma once

#include <filesystem>
#include <string>

namespace korvell::runtime_test_support {

struct TlsIdentity {
  std::string ca_certificate_pem;
  std::string server_certificate_pem;
  std::string server_key_pem;
};

TlsIdentity make_test_tls_identity();
// Writes the authority's certificate to `path` (for a client's trusted roots).
void write_ca_file(const TlsIdentity& identity, const std::filesystem::path& path);

}  // namespace korvell::runtime_test_support
