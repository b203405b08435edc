// 1,000 requests to the in-process fake provider, 16 at a time, through the
// pooled provider transport (public-endpoints-only with the address pre-check
// of every request, the answer parsed as JSON), and the same requests as
// plain libcurl calls in the same run: 16 threads, each reusing one easy
// handle. Both sides open their connections in an untimed first round, so
// the rounds measure pooled requests. The manual time is the transport's; the
// counters give both rates and the share of the transport's time spent
// outside the network (1 - raw time / transport time).
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "connector_kit/http/provider_http_transport.hpp"
#include "connector_kit/testing/fake_provider.hpp"
#include "connector_kit/testing/test_network_policy.hpp"

namespace {

using namespace korvell::connector_kit;
using Clock = std::chrono::steady_clock;

constexpr int kRequests = 1000;
constexpr int kConcurrency = 16;
const char* const kAnswer = R"({"email":"ada@example.com","status":"valid","score":0.97,"sources":["a","b"]})";

testing::FakeProvider& fake() {
  static testing::FakeProvider provider;
  static const bool scripted = [] {
    provider.set_script([](const testing::RecordedRequest&) { return testing::FakeAnswer::json(200, kAnswer); });
    return true;
  }();
  (void)scripted;
  return provider;
}

// Runs `one(worker)` `count` times over kConcurrency threads, thread t with
// workers[t]; the elapsed seconds, or -1 when a request failed.
template <typename Worker, typename One>
double run_concurrently(std::vector<Worker>& workers, int count, One one) {
  std::atomic<int> next{0};
  std::atomic<int> failures{0};
  const auto start = Clock::now();
  std::vector<std::thread> threads;
  for (int t = 0; t < kConcurrency; ++t) {
    threads.emplace_back([&, t] {
      while (next.fetch_add(1) < count) {
        if (!one(workers[t])) failures.fetch_add(1);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return failures.load() == 0 ? seconds : -1.0;
}

struct RawWorker {
  CURL* easy = nullptr;
  curl_slist* resolve = nullptr;
  curl_slist* headers = nullptr;
  std::string body;
  RawWorker() {
    easy = curl_easy_init();
    const std::string pin =
        std::string(testing::kFakeProviderHost) + ":" + std::to_string(fake().port()) + ":127.0.0.1";
    resolve = curl_slist_append(nullptr, pin.c_str());
    headers = curl_slist_append(nullptr, "Authorization: Bearer bench-key");
    curl_blob ca{const_cast<char*>(fake().ca_certificate_pem().data()), fake().ca_certificate_pem().size(),
                 CURL_BLOB_COPY};
    curl_easy_setopt(easy, CURLOPT_URL, fake().url("/v1/find?domain=example.com").c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_RESOLVE, resolve);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &ca);
    curl_easy_setopt(
        easy, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* user) {
          static_cast<std::string*>(user)->append(data, size * count);
          return size * count;
        });
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
  }
  RawWorker(const RawWorker&) = delete;
  RawWorker& operator=(const RawWorker&) = delete;
  ~RawWorker() {
    if (easy != nullptr) curl_easy_cleanup(easy);
    curl_slist_free_all(resolve);
    curl_slist_free_all(headers);
  }
  bool perform() {
    body.clear();
    long status = 0;
    return curl_easy_perform(easy) == CURLE_OK &&
           curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200;
  }
};

void BM_PooledTransportAgainstRawCurl(benchmark::State& state) {
  const auto transport = testing::transport_for(testing::test_http_config(), testing::fake_provider_policy(fake()));
  ProviderHttpRequest request;
  request.url = fake().url("/v1/find?domain=example.com");
  request.headers = {{"Authorization", "Bearer bench-key"}};
  const auto ours_one = [&](int) {
    auto answer = transport->send(request);
    return answer && answer->status == 200 && answer->body.has_value();
  };
  const auto raw_one = [](std::unique_ptr<RawWorker>& worker) { return worker->perform(); };
  std::vector<int> ours_workers(kConcurrency);
  std::vector<std::unique_ptr<RawWorker>> raw_workers;
  for (int t = 0; t < kConcurrency; ++t) raw_workers.push_back(std::make_unique<RawWorker>());
  // The untimed round that opens the connections.
  if (run_concurrently(ours_workers, kConcurrency * 4, ours_one) < 0 ||
      run_concurrently(raw_workers, kConcurrency * 4, raw_one) < 0) {
    state.SkipWithError("a warm-up request failed");
    return;
  }
  double ours_total = 0;
  double raw_total = 0;
  for (auto _ : state) {
    const double ours = run_concurrently(ours_workers, kRequests, ours_one);
    const double raw = run_concurrently(raw_workers, kRequests, raw_one);
    if (ours < 0 || raw < 0) {
      state.SkipWithError("a request failed");
      return;
    }
    ours_total += ours;
    raw_total += raw;
    state.SetIterationTime(ours);
  }
  state.counters["requests/s"] = benchmark::Counter(kRequests * static_cast<double>(state.iterations()) / ours_total);
  state.counters["raw requests/s"] =
      benchmark::Counter(kRequests * static_cast<double>(state.iterations()) / raw_total);
  state.counters["connections"] = benchmark::Counter(static_cast<double>(fake().accepted_connections()));
  state.counters["share outside network"] = benchmark::Counter(1.0 - raw_total / ours_total);
}
BENCHMARK(BM_PooledTransportAgainstRawCurl)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
