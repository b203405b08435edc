// A bounded queue between threads whose sends never wait: an item that finds
// the queue full, or no receiver left, is handed back to the sender (so a
// secret can be wiped before it is dropped). The queue closes when every
// sender or every receiver is gone. A receiver registers a waker, called on
// the sending thread after each accepted item and at closing; the window's
// waker posts to the main thread, which then drains with `try_receive`.
//
// Thread-safe: one mutex guards the items, the counts and the waker.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace korvell::gpui {

template <typename T>
class BoundedChannel {
 public:
  class Sender;
  class Receiver;

  static std::pair<Sender, Receiver> make(std::size_t capacity) {
    auto state = std::make_shared<State>();
    state->capacity = capacity;
    return {Sender(state), Receiver(state)};
  }

 private:
  struct State {
    std::mutex mutex;
    std::deque<T> items;
    std::size_t capacity = 1;
    std::size_t senders = 0;
    std::size_t receivers = 0;
    std::function<void()> waker;
  };

 public:
  class Sender {
   public:
    Sender() = default;
    explicit Sender(std::shared_ptr<State> state) : state_(std::move(state)) {
      std::lock_guard lock(state_->mutex);
      ++state_->senders;
    }
    Sender(const Sender& o) : Sender(o.state_) {}
    Sender(Sender&& o) noexcept : state_(std::move(o.state_)) {}
    Sender& operator=(Sender o) {
      std::swap(state_, o.state_);
      return *this;
    }
    ~Sender() { release(); }

    // The item back when it was not taken.
    std::optional<T> try_send(T item) {
      if (!state_) return item;
      std::function<void()> waker;
      {
        std::lock_guard lock(state_->mutex);
        if (state_->receivers == 0 || state_->items.size() >= state_->capacity) return item;
        state_->items.push_back(std::move(item));
        waker = state_->waker;
      }
      if (waker) waker();
      return std::nullopt;
    }

   private:
    void release() {
      if (!state_) return;
      std::function<void()> waker;
      {
        std::lock_guard lock(state_->mutex);
        if (--state_->senders == 0) waker = state_->waker;
      }
      if (waker) waker();
      state_.reset();
    }
    std::shared_ptr<State> state_;
  };

  class Receiver {
   public:
    Receiver() = default;
    explicit Receiver(std::shared_ptr<State> state) : state_(std::move(state)) {
      std::lock_guard lock(state_->mutex);
      ++state_->receivers;
    }
    Receiver(const Receiver& o) : Receiver(o.state_) {}
    Receiver(Receiver&& o) noexcept : state_(std::move(o.state_)) {}
    Receiver& operator=(Receiver o) {
      std::swap(state_, o.state_);
      return *this;
    }
    ~Receiver() {
      if (!state_) return;
      std::lock_guard lock(state_->mutex);
      if (--state_->receivers == 0) {
        state_->items.clear();
        state_->waker = nullptr;
      }
    }

    std::optional<T> try_receive() {
      if (!state_) return std::nullopt;
      std::lock_guard lock(state_->mutex);
      if (state_->items.empty()) return std::nullopt;
      T item = std::move(state_->items.front());
      state_->items.pop_front();
      return item;
    }
    // Closed when no sender is left and nothing waits.
    bool is_closed() const {
      if (!state_) return true;
      std::lock_guard lock(state_->mutex);
      return state_->senders == 0 && state_->items.empty();
    }
    // Called after each accepted item and when the last sender goes; also at
    // once when items already wait.
    void set_waker(std::function<void()> waker) {
      if (!state_) return;
      bool pending = false;
      {
        std::lock_guard lock(state_->mutex);
        state_->waker = waker;
        pending = !state_->items.empty() || state_->senders == 0;
      }
      if (pending && waker) waker();
    }

   private:
    std::shared_ptr<State> state_;
  };
};

}  // namespace korvell::gpui
