// CancellationToken: a flag that one thread sets and others watch. Copies
// share one flag. A watcher registers a callback that runs once, on the
// cancelling thread, when the token is cancelled (at once when it already
// is); the callback must be short and must not touch the token. Dropping the
// Registration ends the watch and waits for a running callback to finish.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace korvell::connector_kit {

class CancellationToken {
 public:
  class Registration {
   public:
    Registration() = default;
    Registration(Registration&& other) noexcept;
    Registration& operator=(Registration&&) = delete;
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;
    ~Registration();

   private:
    friend class CancellationToken;
    struct State;
    Registration(std::shared_ptr<State> state, std::uint64_t id) : state_(std::move(state)), id_(id) {}
    std::shared_ptr<State> state_;
    std::uint64_t id_ = 0;
  };

  CancellationToken();

  void cancel() const;
  bool is_cancelled() const;
  Registration on_cancel(std::function<void()> callback) const;

 private:
  std::shared_ptr<Registration::State> state_;
};

}  // namespace korvell::connector_kit
