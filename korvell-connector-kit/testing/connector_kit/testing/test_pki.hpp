// A certificate authority made fresh by a test, and a server certificate it
// signs for one host name (and 127.0.0.1), as PEM texts. Nothing of it is
// ever written to the repository; verification stays on everywhere.
#pragma once

#include <string>
#include <string_view>

namespace korvell::connector_kit::testing {

struct TestPki {
  std::string ca_certificate_pem;
  std::string server_certificate_pem;
  std::string server_key_pem;
};

// P-256 keys, SHA-256 signatures, valid from an hour ago for a day.
TestPki make_test_pki(std::string_view server_host);

}  // namespace korvell::connector_kit::testing
