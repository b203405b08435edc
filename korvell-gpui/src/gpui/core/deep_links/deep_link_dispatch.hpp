// Routes "korvell" links to their consumers: an invitation
// ("korvell://invite?code=inv_...") to the invite-code queue, an interface
// link ("korvell://interface/<id>") to the interface-link queue, and a
// sign-in redirect to the sign-in that waits for it. Anything else, and any
// link whose consumer is busy or gone, is dropped without a message; a
// dropped invitation code is wiped first.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gpui/core/channels/bounded_channel.hpp"
#include "gpui/core/deep_links/sign_in_callback.hpp"

namespace korvell::gpui {

inline constexpr std::size_t kMaxLinksPerBatch = 64;
inline constexpr std::size_t kMaxInviteLinkBytes = 512;
inline constexpr std::string_view kInterfaceLinkPrefix = "korvell://interface/";
inline constexpr std::size_t kMaxInterfaceIdBytes = 128;

using LinkBatch = std::vector<std::string>;
using LinkBatchChannel = BoundedChannel<LinkBatch>;
using TextChannel = BoundedChannel<std::string>;

inline constexpr std::size_t kDeepLinkQueueBatches = 4;

struct DeepLinkContext {
  std::shared_ptr<SignInSlot> sign_in_slot;
  TextChannel::Sender invite_codes;
  TextChannel::Sender interface_links;
};

// The invitation code of an invite link, when it is one.
std::optional<std::string> invite_code_of(std::string_view url);
// The identifier of an interface link, when it is one.
std::optional<std::string> interface_id_of(std::string_view url);

void dispatch_deep_link(DeepLinkContext& context, LinkBatch batch);

}  // namespace korvell::gpui
