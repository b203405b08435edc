#include "connector_kit/http/cancellation_token.hpp"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>

namespace korvell::connector_kit {

struct CancellationToken::Registration::State {
  std::mutex mutex;
  std::atomic<bool> cancelled{false};
  std::uint64_t next_id = 1;
  std::map<std::uint64_t, std::function<void()>> callbacks;
};

CancellationToken::Registration::Registration(Registration&& other) noexcept
    : state_(std::move(other.state_)), id_(other.id_) {}

CancellationToken::Registration::~Registration() {
  if (!state_) return;
  // Taking the lock waits for a callback that cancel() is running right now.
  std::lock_guard lock(state_->mutex);
  state_->callbacks.erase(id_);
}

CancellationToken::CancellationToken() : state_(std::make_shared<Registration::State>()) {}

void CancellationToken::cancel() const {
  std::lock_guard lock(state_->mutex);
  if (state_->cancelled.exchange(true)) return;
  for (auto& [id, callback] : state_->callbacks) callback();
  state_->callbacks.clear();
}

bool CancellationToken::is_cancelled() const { return state_->cancelled.load(); }

CancellationToken::Registration CancellationToken::on_cancel(std::function<void()> callback) const {
  std::lock_guard lock(state_->mutex);
  if (state_->cancelled.load()) {
    callback();
    return {};
  }
  const std::uint64_t id = state_->next_id++;
  state_->callbacks.emplace(id, std::move(callback));
  return Registration(state_, id);
}

}  // namespace korvell::connector_kit
