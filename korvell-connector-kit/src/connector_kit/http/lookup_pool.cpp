#include "connector_kit/http/lookup_pool.hpp"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace korvell::connector_kit {

namespace {

// An idle thread waits this long for more work before it ends.
constexpr auto kIdleThreadLifetime = std::chrono::seconds(10);

// One look-up's answer, shared by the waiting caller and the pool thread.
struct Job {
  std::mutex mutex;
  std::condition_variable changed;
  bool cancelled = false;
  std::optional<std::expected<std::vector<model::IpAddress>, std::string>> answer;
};

}  // namespace

struct LookupPool::State {
  std::mutex mutex;
  std::condition_variable work_ready;
  std::deque<std::function<void()>> queue;
  std::size_t threads = 0;
  std::size_t idle = 0;
  bool stopping = false;

  static void worker(std::shared_ptr<State> self) {
    std::unique_lock lock(self->mutex);
    while (true) {
      ++self->idle;
      const bool woke =
          self->work_ready.wait_for(lock, kIdleThreadLifetime, [&] { return self->stopping || !self->queue.empty(); });
      --self->idle;
      if (!woke || (self->stopping && self->queue.empty())) break;
      auto task = std::move(self->queue.front());
      self->queue.pop_front();
      lock.unlock();
      task();
      lock.lock();
    }
    --self->threads;
  }

  void submit(std::shared_ptr<State> self, std::function<void()> task) {
    std::lock_guard lock(mutex);
    queue.push_back(std::move(task));
    // Idle threads that were woken but have not yet taken a task still count
    // as idle, so compare with the queue: every waiting task gets a thread.
    if (queue.size() > idle && threads < kMaxLookupThreads) {
      ++threads;
      std::thread(worker, std::move(self)).detach();
    } else {
      work_ready.notify_one();
    }
  }
};

LookupPool::LookupPool() : state_(std::make_shared<State>()) {}

LookupPool::~LookupPool() {
  std::lock_guard lock(state_->mutex);
  state_->stopping = true;
  state_->work_ready.notify_all();
}

LookupPool::Outcome LookupPool::resolve(const HostResolver& resolver, const std::string& host,
                                        std::chrono::steady_clock::time_point until, const CancellationToken& token) {
  auto job = std::make_shared<Job>();
  state_->submit(state_, [job, resolver, host] {
    auto answer = resolver(host);
    std::lock_guard lock(job->mutex);
    job->answer = std::move(answer);
    job->changed.notify_all();
  });
  auto registration = token.on_cancel([job] {
    std::lock_guard lock(job->mutex);
    job->cancelled = true;
    job->changed.notify_all();
  });
  std::unique_lock lock(job->mutex);
  job->changed.wait_until(lock, until, [&] { return job->cancelled || job->answer.has_value(); });
  if (job->cancelled) return {Outcome::Kind::Cancelled, {}};
  if (!job->answer) return {Outcome::Kind::TimedOut, {}};
  return {Outcome::Kind::Done, std::move(*job->answer)};
}

}  // namespace korvell::connector_kit
