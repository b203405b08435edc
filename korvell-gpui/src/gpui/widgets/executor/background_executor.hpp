// The window's background executor: a QThreadPool owned by the window. A
// task's result comes back on the main thread only while its owner object
// lives and its token is neither cancelled nor outdated by a newer
// generation; otherwise it is dropped. Destroying the executor waits for
// running work, so no task outlives the data it borrowed from the window.
#pragma once

#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <memory>

namespace korvell::gpui {

// Cancel flag and generation of one line of work (e.g. "load the active
// table"): starting a newer generation makes older results stale.
class TaskLine {
 public:
  struct Token {
    std::shared_ptr<std::atomic<bool>> cancelled;
    std::shared_ptr<std::atomic<std::uint64_t>> current;
    std::uint64_t generation = 0;
    bool stale() const { return cancelled->load() || current->load() != generation; }
  };
  Token next() { return Token{cancelled_, current_, ++*current_}; }
  void cancel() { cancelled_->store(true); }

 private:
  std::shared_ptr<std::atomic<bool>> cancelled_ = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<std::uint64_t>> current_ = std::make_shared<std::atomic<std::uint64_t>>(0);
};

class BackgroundExecutor {
 public:
  BackgroundExecutor();
  ~BackgroundExecutor();

  // `work` runs on the pool; `apply` runs on the main thread with its result
  // when `owner` still exists and the token is not stale.
  template <typename R>
  void spawn(QObject* owner, std::function<R()> work, std::function<void(R)> apply,
             std::optional<TaskLine::Token> token = std::nullopt) {
    QPointer<QObject> guard(owner);
    pool_.start([guard, work = std::move(work), apply = std::move(apply), token]() mutable {
      if (token && token->stale()) return;
      auto result = std::make_shared<R>(work());
      QMetaObject::invokeMethod(
          qApp_object(),
          [guard, apply = std::move(apply), token, result]() mutable {
            if (!guard || (token && token->stale())) return;
            apply(std::move(*result));
          },
          Qt::QueuedConnection);
    });
  }

  // Waits for every started task (tests and shutdown).
  void wait_idle() { pool_.waitForDone(); }

 private:
  static QObject* qApp_object();
  QThreadPool pool_;
};

}  // namespace korvell::gpui
