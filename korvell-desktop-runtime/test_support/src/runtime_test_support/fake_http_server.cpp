#include "runtime_test_support/fake_http_server.hpp"

// Boost.Asio uses std::exchange without including <utility> itself.
#include <utility>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <atomic>
#include <cctype>

namespace korvell::runtime_test_support {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

struct FakeHttpServer::State {
  Handler handler;
  std::optional<TlsIdentity> tls;
  asio::io_context io;
  tcp::acceptor acceptor{io};
  std::unique_ptr<asio::ssl::context> tls_context;
  unsigned short port = 0;
  std::atomic<bool> stopping{false};
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  std::vector<RecordedRequest> requests;
  std::vector<std::thread> connections;
};

namespace {

template <typename Stream>
void serve(Stream& stream, FakeHttpServer::Handler& handler, const std::shared_ptr<void>& keep,
           std::function<void(RecordedRequest)> record, std::function<void()> wait_for_stop) {
  (void)keep;
  beast::flat_buffer buffer;
  http::request<http::string_body> request;
  beast::error_code ec;
  http::read(stream, buffer, request, ec);
  if (ec) return;
  RecordedRequest recorded;
  recorded.method = std::string(request.method_string());
  recorded.target = std::string(request.target());
  for (const auto& field : request) {
    std::string name(field.name_string());
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    recorded.headers[name] = std::string(field.value());
  }
  recorded.body = request.body();
  FakeResponse answer = handler(recorded);
  record(recorded);
  if (answer.never_answer) {
    wait_for_stop();
    return;
  }
  http::response<http::string_body> response{static_cast<http::status>(answer.status), request.version()};
  for (const auto& [name, value] : answer.headers) response.set(name, value);
  response.body() = answer.body;
  response.keep_alive(false);
  response.prepare_payload();
  http::write(stream, response, ec);
}

}  // namespace

FakeHttpServer::FakeHttpServer(Handler handler, std::optional<TlsIdentity> tls) : state_(std::make_shared<State>()) {
  state_->handler = std::move(handler);
  state_->tls = std::move(tls);
  if (state_->tls) {
    state_->tls_context = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
    state_->tls_context->use_certificate_chain(asio::buffer(state_->tls->server_certificate_pem));
    state_->tls_context->use_private_key(asio::buffer(state_->tls->server_key_pem), asio::ssl::context::pem);
  }
  tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
  state_->acceptor.open(endpoint.protocol());
  state_->acceptor.set_option(asio::socket_base::reuse_address(true));
  state_->acceptor.bind(endpoint);
  state_->acceptor.listen();
  state_->port = state_->acceptor.local_endpoint().port();

  accept_thread_ = std::thread([state = state_] {
    while (!state->stopping) {
      tcp::socket socket(state->io);
      beast::error_code ec;
      state->acceptor.accept(socket, ec);
      if (ec || state->stopping) break;
      auto record = [state](RecordedRequest r) {
        std::lock_guard guard(state->mutex);
        state->requests.push_back(std::move(r));
        state->changed.notify_all();
      };
      auto wait_for_stop = [state] {
        std::unique_lock guard(state->mutex);
        state->changed.wait(guard, [&] { return state->stopping.load(); });
      };
      std::lock_guard guard(state->mutex);
      state->connections.emplace_back([state, socket = std::move(socket), record, wait_for_stop]() mutable {
        if (state->tls_context) {
          asio::ssl::stream<tcp::socket> stream(std::move(socket), *state->tls_context);
          beast::error_code tls_error;
          stream.handshake(asio::ssl::stream_base::server, tls_error);
          if (!tls_error) serve(stream, state->handler, state, record, wait_for_stop);
          stream.shutdown(tls_error);
        } else {
          serve(socket, state->handler, state, record, wait_for_stop);
          beast::error_code shutdown_error;
          socket.shutdown(tcp::socket::shutdown_both, shutdown_error);
        }
      });
    }
  });
}

FakeHttpServer::~FakeHttpServer() {
  {
    std::lock_guard guard(state_->mutex);
    state_->stopping = true;
    state_->changed.notify_all();
  }
  // Wake the blocking accept with one last connection.
  {
    asio::io_context io;
    tcp::socket socket(io);
    beast::error_code ec;
    socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), state_->port), ec);
  }
  accept_thread_.join();
  std::vector<std::thread> connections;
  {
    std::lock_guard guard(state_->mutex);
    connections.swap(state_->connections);
  }
  for (auto& t : connections) t.join();
}

std::string FakeHttpServer::base_url() const {
  return std::string(state_->tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(state_->port);
}

std::vector<RecordedRequest> FakeHttpServer::requests() const {
  std::lock_guard guard(state_->mutex);
  return state_->requests;
}

bool FakeHttpServer::wait_for_requests(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock guard(state_->mutex);
  return state_->changed.wait_for(guard, timeout, [&] { return state_->requests.size() >= count; });
}

}  // namespace korvell::runtime_test_support
