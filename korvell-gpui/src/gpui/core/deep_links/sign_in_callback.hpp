// The browser redirect that ends a sign-in, "korvell://auth/callback?code=..
// &state=..[&iss=..]", and the slot through which a waiting sign-in flow
// receives it. The flow owns its PendingSignIn and keeps a weak reference to
// it in the SignInSlot while it waits; the deep-link dispatcher only reads it
// and never waits for its lock.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "gpui/core/channels/bounded_channel.hpp"
#include "model/user_error.hpp"

namespace korvell::gpui {

inline constexpr std::size_t kMaxCallbackBytes = 8192;
inline constexpr std::string_view kCallbackErrorCode = "KORVELL_AUTH_CALLBACK";
inline constexpr std::string_view kCallbackErrorText = "Sign-in callback is unavailable.";

struct SignInCallback {
  std::string code;
  std::string state;
  std::optional<std::string> issuer;
  std::uint64_t tag = 0;
  bool operator==(const SignInCallback&) const = default;
};

std::expected<SignInCallback, model::UserError> parse_sign_in_callback(std::string_view url, std::uint64_t tag);

struct PendingSignIn {
  std::atomic<bool> finished{false};
  std::atomic<bool> abandoned{false};
  std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
  std::mutex mutex;
  // Guarded by `mutex`.
  std::optional<BoundedChannel<SignInCallback>::Sender> result;
  std::string expected_state;
  std::chrono::steady_clock::time_point deadline;
  std::uint64_t tag = 0;
};

class SignInSlot {
 public:
  void set(std::weak_ptr<PendingSignIn> pending);
  void clear();
  std::shared_ptr<PendingSignIn> lock_pending();

 private:
  std::mutex mutex_;
  std::weak_ptr<PendingSignIn> pending_;
};

}  // namespace korvell::gpui
