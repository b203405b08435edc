#include "gpui/core/deep_links/deep_link_dispatch.hpp"

#include "gpui/core/deep_links/invite_code.hpp"
#include "gpui/core/deep_links/query_pairs.hpp"
#include "platform/url/url.hpp"
#include "storage/database/files/secure_wipe.hpp"

namespace korvell::gpui {

namespace {

void deliver_to_sign_in(PendingSignIn& pending, std::string_view url) {
  if (pending.finished.load() || pending.abandoned.load()) return;
  std::unique_lock lock(pending.mutex, std::try_to_lock);
  if (!lock.owns_lock()) return;
  if (!pending.result || std::chrono::steady_clock::now() >= pending.deadline || pending.cancelled->load()) return;
  auto callback = parse_sign_in_callback(url, pending.tag);
  if (!callback || callback->state != pending.expected_state) return;
  (void)pending.result->try_send(std::move(*callback));
}

}  // namespace

std::optional<std::string> invite_code_of(std::string_view url) {
  if (url.size() > kMaxInviteLinkBytes) return std::nullopt;
  auto parsed = platform::url::parse(url);
  if (!parsed || parsed->scheme() != "korvell" || !parsed->host_record() || parsed->hostname() != "invite") {
    return std::nullopt;
  }
  if ((parsed->pathname() != "" && parsed->pathname() != "/") || parsed->has_credentials() || parsed->port_number() ||
      parsed->fragment()) {
    return std::nullopt;
  }
  auto pairs = form_query_pairs(parsed->query().value_or(""));
  if (pairs.size() != 1 || pairs[0].first != "code") {
    for (auto& [key, value] : pairs) storage::secure_wipe(value);
    return std::nullopt;
  }
  if (!is_invite_code(pairs[0].second)) {
    storage::secure_wipe(pairs[0].second);
    return std::nullopt;
  }
  return std::move(pairs[0].second);
}

std::optional<std::string> interface_id_of(std::string_view url) {
  if (!url.starts_with(kInterfaceLinkPrefix)) return std::nullopt;
  std::string_view id = url.substr(kInterfaceLinkPrefix.size());
  if (id.empty() || id.size() > kMaxInterfaceIdBytes) return std::nullopt;
  for (char c : id) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return std::nullopt;
  }
  return std::string(id);
}

void dispatch_deep_link(DeepLinkContext& context, LinkBatch batch) {
  if (batch.size() > kMaxLinksPerBatch) return;
  std::shared_ptr<PendingSignIn> pending = context.sign_in_slot ? context.sign_in_slot->lock_pending() : nullptr;
  for (const auto& url : batch) {
    if (auto code = invite_code_of(url)) {
      if (auto refused = context.invite_codes.try_send(std::move(*code))) storage::secure_wipe(*refused);
      continue;
    }
    if (auto id = interface_id_of(url)) {
      (void)context.interface_links.try_send(std::move(*id));
      continue;
    }
    if (pending) deliver_to_sign_in(*pending, url);
  }
}

}  // namespace korvell::gpui
