#include "connector_kit/http/curl_client.hpp"

#include <curl/curl.h>
#include <netinet/in.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <climits>
#include <mutex>
#include <thread>

#include "connector_kit/http/public_endpoint_guard.hpp"
#include "platform/unicode/ascii_case.hpp"

namespace korvell::connector_kit {

namespace {

using Failure = model::ProviderTransportFailure;
using Clock = std::chrono::steady_clock;

// Idle sessions are kept in shards picked by the calling thread, so that
// concurrent calls rarely wait for each other's lock; a thread mostly gets
// back the session (and connection) it used last. Sessions beyond the limit
// of a shard are closed after use.
constexpr std::size_t kSessionShards = 16;
constexpr std::size_t kMaxIdleSessionsPerShard = 8;

std::size_t shard_of_this_thread() { return std::hash<std::thread::id>()(std::this_thread::get_id()) % kSessionShards; }

model::ModelError transport_error(Failure failure) { return model::ModelError::ProviderTransport{failure}; }

bool curl_ready() {
  static const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
  return code == CURLE_OK;
}

// The state of one transfer, handed to libcurl's callbacks.
struct Transfer {
  CURL* easy = nullptr;
  const NetworkPolicy* policy = nullptr;  // set when every connection is checked
  const Dispatch* dispatch = nullptr;
  const CancellationToken* token = nullptr;
  std::uint64_t max_body = 0;

  bool connect_looked_up = false;
  std::optional<ConnectLookupFailure::Kind> connect_failure;
  bool refused_address = false;
  bool head_done = false;
  bool too_large = false;
  std::optional<model::ModelError> head_error;
  std::vector<std::string> head_lines;
  RawResponse response;
  Clock::time_point last_read;
};

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  if (transfer->head_done) return n;  // trailers are not kept
  std::string_view line(data, n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    transfer->head_lines.clear();
    return n;
  }
  if (!line.empty()) {
    transfer->head_lines.emplace_back(line);
    return n;
  }
  long status = 0;
  curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
  if (status >= 100 && status < 200) {  // an interim answer; the real head follows
    transfer->head_lines.clear();
    return n;
  }
  transfer->response.status = static_cast<std::uint16_t>(std::clamp<long>(status, 0, UINT16_MAX));
  auto headers = collect_response_headers(transfer->head_lines);
  if (!headers) {
    transfer->head_error = std::move(headers.error());
    return 0;
  }
  transfer->response.headers = std::move(*headers);
  // A large announced length is refused before any of the body is read, and
  // never reserves more than the limit.
  const auto announced = announced_body_length(transfer->response.status, transfer->response.headers);
  if (announced && *announced > transfer->max_body) {
    transfer->too_large = true;
    return 0;
  }
  if (announced) transfer->response.body.reserve(static_cast<std::size_t>(*announced));
  transfer->head_done = true;
  transfer->last_read = Clock::now();
  return n;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  if (transfer->response.body.size() + n > transfer->max_body) {
    transfer->too_large = true;
    return 0;
  }
  transfer->response.body.append(data, n);
  transfer->last_read = Clock::now();
  return n;
}

// A public-endpoints-only call opens a connection only after its name has
// been looked up again (once per call) and answered with allowed addresses
// alone, and only to a socket address the policy allows. This runs on the
// calling thread, inside the call's own transfer loop.
curl_socket_t on_open_socket(void* user, curlsocktype, curl_sockaddr* address) {
  auto* transfer = static_cast<Transfer*>(user);
  if (transfer->policy != nullptr) {
    if (!transfer->connect_looked_up) {
      transfer->connect_looked_up = true;
      const Dispatch& dispatch = *transfer->dispatch;
      auto fresh = resolve_for_connect(*transfer->policy, *dispatch.lookups, *dispatch.host, dispatch.port,
                                       dispatch.deadline, *transfer->token);
      if (!fresh) transfer->connect_failure = fresh.error().kind;
    }
    if (transfer->connect_failure) return CURL_SOCKET_BAD;
    const auto ip = ip_address_of(&address->addr);
    std::uint16_t port = 0;
    if (address->family == AF_INET) port = ntohs(reinterpret_cast<const sockaddr_in*>(&address->addr)->sin_port);
    if (address->family == AF_INET6) port = ntohs(reinterpret_cast<const sockaddr_in6*>(&address->addr)->sin6_port);
    if (!ip || !transfer->policy->endpoint_allowed(*ip, port)) {
      transfer->refused_address = true;
      return CURL_SOCKET_BAD;
    }
  }
  return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

struct SlistFree {
  void operator()(curl_slist* list) const {
    // Header lines may hold keys; wipe libcurl's copies before they are freed.
    for (curl_slist* item = list; item != nullptr; item = item->next) {
      OPENSSL_cleanse(item->data, std::char_traits<char>::length(item->data));
    }
    curl_slist_free_all(list);
  }
};
using Slist = std::unique_ptr<curl_slist, SlistFree>;

bool append_line(Slist& list, const std::string& line) {
  curl_slist* next = curl_slist_append(list.get(), line.c_str());
  if (next == nullptr) return false;
  list.release();
  list.reset(next);
  return true;
}

bool has_header(const std::vector<HttpHeader>& headers, std::string_view name) {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const HttpHeader& h) { return platform::unicode::ascii_iequal(h.first, name); });
}

// The header lines as libcurl takes them: "Name: value", and "Name;" for an
// empty value (a bare "Name:" would remove the header instead).
std::optional<Slist> header_lines(const std::vector<HttpHeader>& headers) {
  Slist list;
  for (const auto& [name, value] : headers) {
    std::string line;
    line.reserve(name.size() + value.size() + 2);
    line.append(name);
    if (value.empty()) {
      line.push_back(';');
    } else {
      line.append(": ");
      line.append(value.view());
    }
    const bool ok = append_line(list, line);
    wipe_string(line);
    if (!ok) return std::nullopt;
  }
  // libcurl would add these on its own; the transport adds none.
  if (!has_header(headers, "Expect") && !append_line(list, "Expect:")) return std::nullopt;
  if (!has_header(headers, "Content-Type") && !append_line(list, "Content-Type:")) return std::nullopt;
  return list;
}

bool is_connect_failure(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:  // only the connect time-out is libcurl's; the others are ours
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
      return true;
    default:
      return false;
  }
}

bool is_transfer_failure(CURLcode code) {
  switch (code) {
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_READ_ERROR:
      return true;
    default:
      return false;
  }
}

model::ModelResult<RawResponse> classify(CURLcode code, Transfer& transfer) {
  if (code == CURLE_OK) return std::move(transfer.response);
  if (transfer.connect_failure) {
    switch (*transfer.connect_failure) {
      case ConnectLookupFailure::Kind::TimedOut:
      case ConnectLookupFailure::Kind::LookupFailed:
        return std::unexpected(transport_error(Failure::PreDispatchConnect));
      case ConnectLookupFailure::Kind::PrivateAddress:
        return std::unexpected(model::ModelError::invalid_value("custom http endpoint"));
      case ConnectLookupFailure::Kind::DeadlinePassed:
        return std::unexpected(transport_error(Failure::PostDispatchTimeout));
      case ConnectLookupFailure::Kind::Cancelled:
        return std::unexpected(transport_error(Failure::PostDispatchCancelled));
    }
  }
  if (transfer.refused_address) return std::unexpected(model::ModelError::invalid_value("custom http endpoint"));
  if (transfer.head_error) return std::unexpected(std::move(*transfer.head_error));
  if (transfer.too_large) return std::unexpected(transport_error(Failure::ResponseTooLarge));
  if (is_connect_failure(code)) return std::unexpected(transport_error(Failure::PreDispatchConnect));
  // A failure before the response head arrived leaves it open whether the
  // provider saw the request; once the head is in, it is a body failure.
  if (is_transfer_failure(code) && (transfer.head_done || code == CURLE_SEND_ERROR)) {
    return std::unexpected(transport_error(Failure::PostDispatchIo));
  }
  return std::unexpected(transport_error(Failure::UnknownAmbiguous));
}

int poll_millis(Clock::duration wait) {
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
  return static_cast<int>(std::clamp<std::int64_t>(ms, 1, INT_MAX));
}

}  // namespace

// The roots a client verifies servers against: the system's, read once when
// the client is built, and the policy's extra anchors. Every TLS connection
// of the client shares the store instead of reading the system bundle again.
struct CurlClient::TrustAnchors {
  X509_STORE* store = nullptr;
  ~TrustAnchors() { X509_STORE_free(store); }
};

struct CurlClient::Session {
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  ~Session() {
    if (easy != nullptr) curl_easy_cleanup(easy);
    if (multi != nullptr) curl_multi_cleanup(multi);
  }
};

struct CurlClient::Pool {
  struct Shard {
    std::mutex mutex;
    std::vector<std::unique_ptr<Session>> idle;
  };
  std::array<Shard, kSessionShards> shards;
};

namespace {

CURLcode on_ssl_context(CURL*, void* ssl_context, void* user) {
  const auto* anchors = static_cast<const CurlClient::TrustAnchors*>(user);
  SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(ssl_context), anchors->store);
  return CURLE_OK;
}

std::shared_ptr<CurlClient::TrustAnchors> read_anchors(const std::string& pem) {
  auto anchors = std::make_shared<CurlClient::TrustAnchors>();
  anchors->store = X509_STORE_new();
  if (anchors->store == nullptr || X509_STORE_set_default_paths(anchors->store) != 1) return nullptr;
  if (pem.empty()) return anchors;
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  if (bio == nullptr) return nullptr;
  int added = 0;
  while (X509* certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
    added += X509_STORE_add_cert(anchors->store, certificate);
    X509_free(certificate);
  }
  BIO_free(bio);
  ERR_clear_error();  // the read that ends the loop leaves an error behind
  if (added == 0) return nullptr;
  return anchors;
}

}  // namespace

std::shared_ptr<CurlClient> CurlClient::create(std::chrono::nanoseconds connect_timeout, bool public_endpoints_only,
                                               std::shared_ptr<const NetworkPolicy> policy) {
  if (!curl_ready() || !policy) return nullptr;
  auto anchors = read_anchors(policy->extra_trust_anchors_pem);
  if (!anchors) return nullptr;
  std::shared_ptr<CurlClient> client(new CurlClient());
  client->connect_timeout_ = connect_timeout;
  client->public_endpoints_only_ = public_endpoints_only;
  client->policy_ = std::move(policy);
  client->anchors_ = std::move(anchors);
  client->pool_ = std::make_unique<Pool>();
  // One session up front, so that a client that cannot open any fails now.
  auto session = client->acquire();
  if (!session) return nullptr;
  client->release(std::move(session));
  return client;
}

CurlClient::~CurlClient() = default;

std::unique_ptr<CurlClient::Session> CurlClient::acquire() const {
  {
    auto& shard = pool_->shards[shard_of_this_thread()];
    std::lock_guard lock(shard.mutex);
    if (!shard.idle.empty()) {
      auto session = std::move(shard.idle.back());
      shard.idle.pop_back();
      return session;
    }
  }
  auto session = std::make_unique<Session>();
  session->multi = curl_multi_init();
  session->easy = curl_easy_init();
  if (session->multi == nullptr || session->easy == nullptr) return nullptr;
  return session;
}

void CurlClient::release(std::unique_ptr<Session> session) const {
  auto& shard = pool_->shards[shard_of_this_thread()];
  std::lock_guard lock(shard.mutex);
  if (shard.idle.size() < kMaxIdleSessionsPerShard) shard.idle.push_back(std::move(session));
}

model::ModelResult<RawResponse> CurlClient::perform(const Dispatch& dispatch, const CancellationToken& token) const {
  auto session = acquire();
  if (!session) return std::unexpected(model::ModelError::invalid_value("provider http client"));
  CURL* easy = session->easy;

  Transfer transfer;
  transfer.easy = easy;
  transfer.policy = public_endpoints_only_ && dispatch.host != nullptr ? policy_.get() : nullptr;
  transfer.dispatch = &dispatch;
  transfer.token = &token;
  transfer.max_body = dispatch.max_response_bytes;

  auto headers = header_lines(*dispatch.headers);
  if (!headers) return std::unexpected(transport_error(Failure::UnknownAmbiguous));
  Slist pinned;
  if (!dispatch.pinned_addresses.empty() && !append_line(pinned, dispatch.pinned_addresses)) {
    return std::unexpected(transport_error(Failure::UnknownAmbiguous));
  }

  // Every option is set on every call, so that nothing of the previous call
  // carries over; resetting the handle instead costs more than the request.
  const auto connect_ms = std::chrono::ceil<std::chrono::milliseconds>(connect_timeout_).count();
  curl_easy_setopt(easy, CURLOPT_URL, dispatch.url->str().c_str());
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_PROXY, "");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, public_endpoints_only_ ? "https" : "http,https");
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max<std::int64_t>(connect_ms, 1)));
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers->get());
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, on_open_socket);
  curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, &transfer);
  // The client's own store replaces any CA file libcurl would read per
  // connection. libcurl reuses a connection only for the same TLS settings,
  // these pointers included: they stay the same for every call of a client.
  curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
  curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
  curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, on_ssl_context);
  curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, anchors_.get());
  curl_easy_setopt(easy, CURLOPT_RESOLVE, pinned ? pinned.get() : nullptr);

  const std::string_view method = model::http_method_name(dispatch.method);
  if (dispatch.body != nullptr) {
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(dispatch.body->size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, dispatch.body->str().data());
  } else if (dispatch.method == ProviderHttpMethod::Get) {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  } else if (dispatch.method == ProviderHttpMethod::Post) {
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t{0});
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, "");
  } else {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  }
  // POST is what a body makes of any request; another method is named.
  const bool named = dispatch.method != ProviderHttpMethod::Post && dispatch.method != ProviderHttpMethod::Get;
  const bool get_with_body = dispatch.method == ProviderHttpMethod::Get && dispatch.body != nullptr;
  curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, named || get_with_body ? method.data() : nullptr);

  CURLM* multi = session->multi;
  if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
    return std::unexpected(model::ModelError::invalid_value("provider http client"));
  }
  enum class Stop { None, Deadline, ReadTimeout, Cancelled, Broken };
  Stop stop = Stop::None;
  std::optional<CURLcode> done;
  {
    auto wake = token.on_cancel([multi] { curl_multi_wakeup(multi); });
    while (true) {
      int running = 0;
      if (curl_multi_perform(multi, &running) != CURLM_OK) {
        stop = Stop::Broken;
        break;
      }
      int queued = 0;
      while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg == CURLMSG_DONE) done = message->data.result;
      }
      if (done) break;
      const auto now = Clock::now();
      if (token.is_cancelled()) {
        stop = Stop::Cancelled;
        break;
      }
      if (now >= dispatch.deadline) {
        stop = Stop::Deadline;
        break;
      }
      auto until = dispatch.deadline;
      if (transfer.head_done) {
        const auto read_until = transfer.last_read + dispatch.read_timeout;
        if (now >= read_until) {
          stop = Stop::ReadTimeout;
          break;
        }
        until = std::min(until, read_until);
      }
      curl_multi_poll(multi, nullptr, 0, poll_millis(until - now), nullptr);
    }
  }
  // Removing an unfinished transfer closes its connection; a finished one
  // stays open in the session for the next call.
  curl_multi_remove_handle(multi, easy);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(easy, CURLOPT_RESOLVE, nullptr);
  release(std::move(session));

  switch (stop) {
    case Stop::None:
      break;
    case Stop::Cancelled:
      return std::unexpected(transport_error(Failure::PostDispatchCancelled));
    case Stop::Deadline:
    case Stop::ReadTimeout:
      return std::unexpected(transport_error(Failure::PostDispatchTimeout));
    case Stop::Broken:
      return std::unexpected(transport_error(Failure::UnknownAmbiguous));
  }
  return classify(*done, transfer);
}

}  // namespace korvell::connector_kit
