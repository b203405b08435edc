#include "desktop_runtime/crash_reporting/report_sender.hpp"

#include <pthread.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

namespace korvell::desktop_runtime {
namespace {

// The one-answer channel between the waiting caller and the sending thread.
struct Answer {
  std::mutex mutex;
  std::condition_variable ready;
  std::optional<bool> accepted;
};

bool send_and_wait(const HttpClientOptions& options, std::string_view url, std::string_view body) {
  auto answer = std::make_shared<Answer>();
  try {
    std::thread([answer, options, url = std::string(url), body = std::string(body)] {
      pthread_setname_np(pthread_self(), "crash-report");
      ServiceHttpClient http(options);
      auto reply = http.post(url, {{"Content-Type", "application/json"}}, body);
      std::lock_guard guard(answer->mutex);
      answer->accepted = reply && reply->is_success();
      answer->ready.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    return false;  // no thread: the report is lost
  }
  std::unique_lock guard(answer->mutex);
  answer->ready.wait_for(guard, kReportWait, [&] { return answer->accepted.has_value(); });
  return answer->accepted.value_or(false);
}

}  // namespace

ReportSender blocking_report_sender(HttpClientOptions options) {
  options.connect_timeout = std::chrono::milliseconds(2000);
  options.request_timeout = std::chrono::milliseconds(5000);
  return [options](std::string_view url, std::string_view body) { return send_and_wait(options, url, body); };
}

}  // namespace korvell::desktop_runtime
