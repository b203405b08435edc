#include "gpui/core/deep_links/sign_in_callback.hpp"

#include "gpui/core/deep_links/query_pairs.hpp"
#include "platform/url/url.hpp"

namespace korvell::gpui {

std::expected<SignInCallback, model::UserError> parse_sign_in_callback(std::string_view url, std::uint64_t tag) {
  const auto refused = std::unexpected(model::user_error(kCallbackErrorCode, kCallbackErrorText));
  if (url.size() > kMaxCallbackBytes || url.find_first_of("\t\n\f\r ") != std::string_view::npos) return refused;
  auto parsed = platform::url::parse(url);
  if (!parsed || parsed->scheme() != "korvell" || parsed->hostname() != "auth" || parsed->pathname() != "/callback" ||
      parsed->has_credentials() || parsed->port_number() || parsed->fragment()) {
    return refused;
  }
  SignInCallback callback;
  callback.tag = tag;
  int codes = 0, states = 0, issuers = 0;
  for (auto& [key, value] : form_query_pairs(parsed->query().value_or(""))) {
    if (key == "error") return refused;
    if (key == "code") {
      ++codes;
      callback.code = std::move(value);
    } else if (key == "state") {
      ++states;
      callback.state = std::move(value);
    } else if (key == "iss") {
      ++issuers;
      callback.issuer = std::move(value);
    }
  }
  if (codes != 1 || states != 1 || issuers > 1 || callback.code.empty() || callback.state.empty()) return refused;
  return callback;
}

void SignInSlot::set(std::weak_ptr<PendingSignIn> pending) {
  std::lock_guard lock(mutex_);
  pending_ = std::move(pending);
}

void SignInSlot::clear() {
  std::lock_guard lock(mutex_);
  pending_.reset();
}

std::shared_ptr<PendingSignIn> SignInSlot::lock_pending() {
  std::lock_guard lock(mutex_);
  return pending_.lock();
}

}  // namespace korvell::gpui
