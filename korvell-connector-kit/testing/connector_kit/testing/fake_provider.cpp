#include "connector_kit/testing/fake_provider.hpp"

#include <sys/socket.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <condition_variable>
#include <thread>

#include "connector_kit/testing/test_pki.hpp"
#include "platform/unicode/ascii_case.hpp"

namespace korvell::connector_kit::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (platform::unicode::ascii_iequal(key, name)) return value;
  }
  return std::nullopt;
}

FakeAnswer FakeAnswer::json(unsigned status, std::string body) {
  FakeAnswer answer;
  answer.status = status;
  answer.headers = {{"Content-Type", "application/json"}};
  answer.body = std::move(body);
  return answer;
}

FakeAnswer FakeAnswer::text(unsigned status, std::string body) {
  FakeAnswer answer;
  answer.status = status;
  answer.headers = {{"Content-Type", "text/plain"}};
  answer.body = std::move(body);
  return answer;
}

FakeAnswer FakeAnswer::chunked(std::vector<std::string> chunks, std::chrono::milliseconds pause) {
  FakeAnswer answer;
  answer.kind = Kind::Chunked;
  answer.chunks = std::move(chunks);
  answer.pause = pause;
  return answer;
}

FakeAnswer FakeAnswer::silent() {
  FakeAnswer answer;
  answer.kind = Kind::Silent;
  return answer;
}

FakeAnswer FakeAnswer::bad_length(std::uint64_t announced, std::string body) {
  FakeAnswer answer;
  answer.kind = Kind::BadLength;
  answer.announced_length = announced;
  answer.body = std::move(body);
  return answer;
}

FakeAnswer FakeAnswer::raw(std::string bytes) {
  FakeAnswer answer;
  answer.kind = Kind::Raw;
  answer.body = std::move(bytes);
  return answer;
}

struct FakeProvider::Server {
  TestPki pki = make_test_pki(kFakeProviderHost);
  asio::io_context io;
  asio::ssl::context tls{asio::ssl::context::tls_server};
  tcp::acceptor acceptor{io};
  std::thread accept_thread;

  mutable std::mutex mutex;
  std::condition_variable stopped_changed;
  bool stopping = false;
  FakeScript script;
  std::vector<RecordedRequest> requests;
  std::vector<int> open_sockets;
  std::vector<std::thread> connection_threads;

  void serve(tcp::socket socket, std::size_t connection) {
    const int fd = socket.native_handle();
    {
      std::lock_guard lock(mutex);
      if (stopping) return;
      open_sockets.push_back(fd);
    }
    asio::ssl::stream<tcp::socket> stream(std::move(socket), tls);
    beast::error_code ec;
    stream.handshake(asio::ssl::stream_base::server, ec);
    beast::flat_buffer buffer;
    while (!ec) {
      http::request_parser<http::string_body> parser;
      parser.body_limit(64 * 1024 * 1024);
      http::read(stream, buffer, parser, ec);
      if (ec) break;
      const auto& message = parser.get();
      RecordedRequest request;
      request.method = std::string(message.method_string());
      request.target = std::string(message.target());
      for (const auto& field : message) {
        request.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
      }
      request.body = message.body();
      request.connection = connection;
      FakeScript current;
      {
        std::lock_guard lock(mutex);
        requests.push_back(request);
        current = script;
      }
      const FakeAnswer answer = current ? current(request) : FakeAnswer::json(200, R"({"ok":true})");
      if (!answer_with(stream, answer, message.keep_alive())) break;
    }
    std::lock_guard lock(mutex);
    std::erase(open_sockets, fd);
  }

  // False when the connection ends after this answer.
  bool answer_with(asio::ssl::stream<tcp::socket>& stream, const FakeAnswer& answer, bool keep_alive) {
    beast::error_code ec;
    switch (answer.kind) {
      case FakeAnswer::Kind::Whole: {
        http::response<http::string_body> response{static_cast<http::status>(answer.status), 11};
        for (const auto& [name, value] : answer.headers) response.insert(name, value);
        response.body() = answer.body;
        response.keep_alive(keep_alive);
        response.prepare_payload();
        http::write(stream, response, ec);
        return !ec && keep_alive;
      }
      case FakeAnswer::Kind::Chunked: {
        std::string head = "HTTP/1.1 " + std::to_string(answer.status) + " OK\r\nTransfer-Encoding: chunked\r\n";
        for (const auto& [name, value] : answer.headers) head += name + ": " + value + "\r\n";
        head += "\r\n";
        asio::write(stream, asio::buffer(head), ec);
        for (const auto& chunk : answer.chunks) {
          if (ec || !pause(answer.pause)) return false;
          char size[32];
          std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
          asio::write(stream, asio::buffer(std::string(size) + chunk + "\r\n"), ec);
        }
        if (!ec) asio::write(stream, asio::buffer(std::string("0\r\n\r\n")), ec);
        return !ec;
      }
      case FakeAnswer::Kind::Silent:
        pause(std::chrono::hours(1));
        return false;
      case FakeAnswer::Kind::BadLength: {
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                 std::to_string(answer.announced_length) + "\r\nConnection: close\r\n\r\n";
        asio::write(stream, asio::buffer(head + answer.body), ec);
        return false;
      }
      case FakeAnswer::Kind::Raw:
        asio::write(stream, asio::buffer(answer.body), ec);
        return false;
    }
    return false;
  }

  // Waits, or returns false at once when the fake is stopping.
  bool pause(std::chrono::milliseconds duration) {
    std::unique_lock lock(mutex);
    return !stopped_changed.wait_for(lock, duration, [&] { return stopping; });
  }

  void accept_loop() {
    std::size_t count = 0;
    while (true) {
      beast::error_code ec;
      tcp::socket socket(io);
      acceptor.accept(socket, ec);
      std::lock_guard lock(mutex);
      if (stopping) return;
      if (ec) continue;
      ++count;
      accepted->fetch_add(1);
      connection_threads.emplace_back([this, s = std::move(socket), count]() mutable { serve(std::move(s), count); });
    }
  }

  std::atomic<std::size_t>* accepted = nullptr;
};

FakeProvider::FakeProvider() : server_(std::make_unique<Server>()) {
  server_->accepted = &accepted_;
  server_->tls.use_certificate_chain(asio::buffer(server_->pki.server_certificate_pem));
  server_->tls.use_private_key(asio::buffer(server_->pki.server_key_pem), asio::ssl::context::pem);
  const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
  server_->acceptor.open(endpoint.protocol());
  server_->acceptor.bind(endpoint);
  server_->acceptor.listen();
  port_ = server_->acceptor.local_endpoint().port();
  server_->accept_thread = std::thread([this] { server_->accept_loop(); });
}

FakeProvider::~FakeProvider() {
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(server_->mutex);
    server_->stopping = true;
    server_->stopped_changed.notify_all();
    // shutdown() wakes a thread blocked in accept or read on these sockets.
    ::shutdown(server_->acceptor.native_handle(), SHUT_RDWR);
    for (int fd : server_->open_sockets) ::shutdown(fd, SHUT_RDWR);
  }
  server_->accept_thread.join();
  {
    std::lock_guard lock(server_->mutex);
    threads = std::move(server_->connection_threads);
  }
  for (auto& thread : threads) thread.join();
}

const std::string& FakeProvider::ca_certificate_pem() const { return server_->pki.ca_certificate_pem; }

std::string FakeProvider::url(std::string_view path) const {
  return "https://" + std::string(kFakeProviderHost) + ":" + std::to_string(port_) + std::string(path);
}

void FakeProvider::set_script(FakeScript script) {
  std::lock_guard lock(server_->mutex);
  server_->script = std::move(script);
}

std::vector<RecordedRequest> FakeProvider::requests() const {
  std::lock_guard lock(server_->mutex);
  return server_->requests;
}

}  // namespace korvell::connector_kit::testing
