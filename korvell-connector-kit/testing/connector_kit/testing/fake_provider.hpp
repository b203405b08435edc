// FakeProvider: an in-process HTTPS server on 127.0.0.1 (Boost.Beast over
// Asio SSL, one thread per connection) that stands in for an outside
// provider. Its certificate is signed by a CA the fake makes at start; a
// transport reaches it only through fake_provider_policy(). Every accepted
// connection and every request is recorded; answers follow the test's script.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvell::connector_kit::testing {

// The name under which tests address the fake; the certificate is made for it.
inline constexpr std::string_view kFakeProviderHost = "fake.provider.test";

struct RecordedRequest {
  std::string method;
  std::string target;                                        // path and query
  std::vector<std::pair<std::string, std::string>> headers;  // as received
  std::string body;
  std::size_t connection = 0;  // 1 for the first accepted connection
  // The first value of a header, compared without regard to case.
  std::optional<std::string> header(std::string_view name) const;
};

// One scripted answer.
struct FakeAnswer {
  enum class Kind {
    Whole,      // status, headers and the body with its Content-Length
    Chunked,    // the body in chunks with a pause before each one
    Silent,     // read the request and never answer
    BadLength,  // announce `announced_length` bytes, send the body, close
    Raw,        // write `body` exactly as given, then close
  };
  Kind kind = Kind::Whole;
  unsigned status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::vector<std::string> chunks;
  std::chrono::milliseconds pause{0};
  std::uint64_t announced_length = 0;

  static FakeAnswer json(unsigned status, std::string body);
  static FakeAnswer text(unsigned status, std::string body);
  static FakeAnswer chunked(std::vector<std::string> chunks, std::chrono::milliseconds pause);
  static FakeAnswer silent();
  static FakeAnswer bad_length(std::uint64_t announced, std::string body);
  static FakeAnswer raw(std::string bytes);
};

using FakeScript = std::function<FakeAnswer(const RecordedRequest&)>;

class FakeProvider {
 public:
  // Starts listening on 127.0.0.1 with a fresh CA; answers 200 {"ok":true}
  // until a script is set.
  FakeProvider();
  ~FakeProvider();
  FakeProvider(const FakeProvider&) = delete;
  FakeProvider& operator=(const FakeProvider&) = delete;

  std::uint16_t port() const { return port_; }
  const std::string& ca_certificate_pem() const;
  // "https://fake.provider.test:<port>" followed by the path.
  std::string url(std::string_view path) const;

  void set_script(FakeScript script);
  std::size_t accepted_connections() const { return accepted_.load(); }
  std::vector<RecordedRequest> requests() const;

 private:
  struct Server;
  std::unique_ptr<Server> server_;
  std::uint16_t port_ = 0;
  std::atomic<std::size_t> accepted_{0};
};

}  // namespace korvell::connector_kit::testing
