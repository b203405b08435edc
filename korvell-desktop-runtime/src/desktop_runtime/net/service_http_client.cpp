#include "desktop_runtime/net/service_http_client.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace korvell::desktop_runtime {
namespace {

struct EasyFree {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListFree {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

void global_init_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Capture {
  std::string* body = nullptr;
  std::size_t limit = 0;  // bytes kept: cap + 1
  const std::function<bool(std::string_view)>* sink = nullptr;
  long status = 0;
  CURL* handle = nullptr;
};

size_t on_data(char* data, size_t size, size_t count, void* user) {
  auto* capture = static_cast<Capture*>(user);
  std::size_t n = size * count;
  if (capture->sink != nullptr) {
    // Refuse the body of a failed status: it is not the file asked for.
    curl_easy_getinfo(capture->handle, CURLINFO_RESPONSE_CODE, &capture->status);
    if (capture->status >= 400) return 0;
    return (*capture->sink)(std::string_view(data, n)) ? n : 0;
  }
  if (capture->body->size() < capture->limit) {
    capture->body->append(data, std::min(n, capture->limit - capture->body->size()));
  }
  // Stop reading once past the cap: the rest is not needed.
  if (capture->limit > 0 && capture->body->size() >= capture->limit) return 0;
  return n;
}

std::unique_ptr<CURL, EasyFree> new_handle(const HttpClientOptions& options, std::string_view url,
                                           std::chrono::milliseconds total) {
  global_init_once();
  std::unique_ptr<CURL, EasyFree> handle(curl_easy_init());
  if (!handle) return handle;
  CURL* c = handle.get();
  curl_easy_setopt(c, CURLOPT_URL, std::string(url).c_str());
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout.count()));
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(total.count()));
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (options.ca_file) curl_easy_setopt(c, CURLOPT_CAINFO, options.ca_file->c_str());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_data);
  return handle;
}

std::expected<long, HttpError> perform(CURL* c, Capture& capture) {
  capture.handle = c;
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &capture);
  CURLcode rc = curl_easy_perform(c);
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  bool stopped_at_cap = rc == CURLE_WRITE_ERROR && capture.sink == nullptr;
  if (rc != CURLE_OK && !stopped_at_cap) {
    if (capture.sink != nullptr && status >= 400) {
      return std::unexpected(HttpError{false, "HTTP status " + std::to_string(status)});
    }
    return std::unexpected(HttpError{rc == CURLE_OPERATION_TIMEDOUT, curl_easy_strerror(rc)});
  }
  return status;
}

}  // namespace

std::expected<HttpResponse, HttpError> ServiceHttpClient::post(std::string_view url,
                                                               const std::vector<HttpHeader>& headers,
                                                               std::string_view body, std::size_t body_cap) const {
  auto handle = new_handle(options_, url, options_.request_timeout);
  if (!handle) return std::unexpected(HttpError{false, "cannot create an HTTP handle"});
  std::unique_ptr<curl_slist, ListFree> list;
  for (const auto& h : headers) {
    curl_slist* next = curl_slist_append(list.get(), (h.name + ": " + h.value).c_str());
    if (next == nullptr) return std::unexpected(HttpError{false, "cannot build the request headers"});
    (void)list.release();
    list.reset(next);
  }
  // No "Expect: 100-continue" round trip: it would only spend the time budget.
  curl_slist* next = curl_slist_append(list.get(), "Expect:");
  (void)list.release();
  list.reset(next);
  curl_easy_setopt(handle.get(), CURLOPT_HTTPHEADER, list.get());
  curl_easy_setopt(handle.get(), CURLOPT_POST, 1L);
  curl_easy_setopt(handle.get(), CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(handle.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  HttpResponse response;
  Capture capture{&response.body, body_cap == 0 ? 0 : body_cap + 1};
  auto status = perform(handle.get(), capture);
  if (!status) return std::unexpected(status.error());
  response.status = *status;
  return response;
}

std::expected<HttpResponse, HttpError> ServiceHttpClient::get(std::string_view url, std::chrono::seconds timeout,
                                                              std::size_t body_cap) const {
  auto handle = new_handle(options_, url, timeout);
  if (!handle) return std::unexpected(HttpError{false, "cannot create an HTTP handle"});
  curl_easy_setopt(handle.get(), CURLOPT_HTTPGET, 1L);
  HttpResponse response;
  Capture capture{&response.body, body_cap + 1};
  auto status = perform(handle.get(), capture);
  if (!status) return std::unexpected(status.error());
  if (*status >= 400 && *status <= 599) {
    return std::unexpected(HttpError{false, "HTTP status " + std::to_string(*status)});
  }
  response.status = *status;
  return response;
}

std::expected<void, HttpError> ServiceHttpClient::download(std::string_view url, std::chrono::seconds timeout,
                                                           const std::function<bool(std::string_view)>& sink) const {
  auto handle = new_handle(options_, url, timeout);
  if (!handle) return std::unexpected(HttpError{false, "cannot create an HTTP handle"});
  curl_easy_setopt(handle.get(), CURLOPT_HTTPGET, 1L);
  Capture capture;
  capture.sink = &sink;
  auto status = perform(handle.get(), capture);
  if (!status) return std::unexpected(status.error());
  if (*status >= 400 && *status <= 599) {
    return std::unexpected(HttpError{false, "HTTP status " + std::to_string(*status)});
  }
  return {};
}

}  // namespace korvell::desktop_runtime
