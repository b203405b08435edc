// The HTTP client of the maker's own services (analytics, traces, crash
// reports, the release feed), whose addresses are settings. Every wait is
// bounded: the connection by `connect_timeout`, the whole exchange by
// `request_timeout`. Redirects are never followed and only http and https
// are spoken. TLS is always verified; `ca_file` only names which roots to
// trust. Safe to use from several threads (each call has its own handle).
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvell::desktop_runtime {

struct HttpClientOptions {
  std::chrono::milliseconds connect_timeout{2000};
  std::chrono::milliseconds request_timeout{5000};
  std::optional<std::filesystem::path> ca_file;  // default: the system's roots
};

struct HttpHeader {
  std::string name;
  std::string value;
};

struct HttpResponse {
  long status = 0;
  std::string body;  // at most the caller's cap plus one byte
  bool is_success() const { return status >= 200 && status <= 299; }
};

struct HttpError {
  bool timed_out = false;
  std::string message;
};

class ServiceHttpClient {
 public:
  explicit ServiceHttpClient(HttpClientOptions options = {}) : options_(std::move(options)) {}

  // Reads at most `body_cap + 1` bytes of the reply, so a caller can tell an
  // over-long body; `body_cap` 0 reads none.
  std::expected<HttpResponse, HttpError> post(std::string_view url, const std::vector<HttpHeader>& headers,
                                              std::string_view body, std::size_t body_cap = 0) const;
  // A GET under its own total time-out; a status of 400 to 599 is an error.
  std::expected<HttpResponse, HttpError> get(std::string_view url, std::chrono::seconds timeout,
                                             std::size_t body_cap) const;
  // A GET whose body goes to `sink` piece by piece; the sink stops the
  // transfer by returning false. A status of 400 to 599 is an error.
  std::expected<void, HttpError> download(std::string_view url, std::chrono::seconds timeout,
                                          const std::function<bool(std::string_view)>& sink) const;

  const HttpClientOptions& options() const { return options_; }

 private:
  HttpClientOptions options_;
};

}  // namespace korvell::desktop_runtime
