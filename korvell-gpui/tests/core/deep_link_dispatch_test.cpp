#include <gtest/gtest.h>

#include "gpui/core/deep_links/deep_link_dispatch.hpp"
#include "gpui/core/deep_links/instance_message.hpp"

namespace korvell::gpui {
namespace {

const std::string kCode = "inv_" + std::string(48, 'a');

struct Queues {
  std::shared_ptr<SignInSlot> slot = std::make_shared<SignInSlot>();
  std::pair<TextChannel::Sender, TextChannel::Receiver> invites = TextChannel::make(1);
  std::pair<TextChannel::Sender, TextChannel::Receiver> interfaces = TextChannel::make(1);
  DeepLinkContext context() { return DeepLinkContext{slot, invites.first, interfaces.first}; }
};

TEST(InviteLinks, OnlyTheExactFormIsAnInvitation) {
  struct Case {
    std::string url;
    bool invite;
  };
  const Case cases[] = {
      {"korvell://invite?code=" + kCode, true},
      {"korvell://invite/?code=" + kCode, true},
      {"korvell://invite?code=" + kCode + "&x=1", false},
      {"korvell://invite?code=" + kCode + "#f", false},
      {"korvell://invite?code=inv_" + std::string(47, 'a') + "A", false},
      {"korvell://invite?code=inv_" + std::string(47, 'a'), false},
      {"korvell://invite?code=inv_" + std::string(49, 'a'), false},
      {"korvell://invite?code=abc_" + std::string(48, 'a'), false},
      {"korvell://user@invite?code=" + kCode, false},
      {"korvell://invite:9?code=" + kCode, false},
      {"korvell://invite?code=" + kCode + "&" + std::string(600, 'x'), false},
  };
  for (const auto& c : cases) EXPECT_EQ(invite_code_of(c.url).has_value(), c.invite) << c.url.substr(0, 80);
}

TEST(InterfaceLinks, IdentifierOfOneTo128WordCharacters) {
  EXPECT_EQ(interface_id_of("korvell://interface/Abc_1"), "Abc_1");
  EXPECT_EQ(interface_id_of("korvell://interface/" + std::string(128, 'x')), std::string(128, 'x'));
  for (std::string bad : {std::string("korvell://interface/"), "korvell://interface/" + std::string(129, 'x'),
                          std::string("korvell://interface/a-b"), std::string("korvell://interface/a/"),
                          std::string("korvell://interface/a?x=1"), std::string("KORVELL://interface/a")}) {
    EXPECT_FALSE(interface_id_of(bad)) << bad;
  }
}

TEST(DispatchDeepLink, RoutesEachKindAndDropsWhatDoesNotFit) {
  Queues q;
  auto ctx = q.context();
  dispatch_deep_link(ctx, {"korvell://invite?code=" + kCode, "korvell://invite?code=" + kCode,
                           "korvell://interface/dash_1", "https://elsewhere"});
  EXPECT_EQ(q.invites.second.try_receive(), kCode);
  EXPECT_FALSE(q.invites.second.try_receive());  // the second found the slot taken
  EXPECT_EQ(q.interfaces.second.try_receive(), "dash_1");

  LinkBatch too_many(65, "korvell://interface/x");
  dispatch_deep_link(ctx, too_many);
  EXPECT_FALSE(q.interfaces.second.try_receive());
  LinkBatch enough(64, "korvell://interface/y");
  dispatch_deep_link(ctx, enough);
  EXPECT_EQ(q.interfaces.second.try_receive(), "y");
}

TEST(DispatchDeepLink, SignInCallbackReachesOnlyTheWaitingSignIn) {
  Queues q;
  auto ctx = q.context();
  auto pending = std::make_shared<PendingSignIn>();
  auto [tx, rx] = BoundedChannel<SignInCallback>::make(4);
  pending->result = tx;
  pending->expected_state = "s1";
  pending->tag = 7;
  pending->deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  const std::string good = "korvell://auth/callback?code=c1&state=s1&iss=https%3A%2F%2Fid";

  dispatch_deep_link(ctx, {good});  // nothing waits yet
  EXPECT_FALSE(rx.try_receive());
  q.slot->set(pending);
  dispatch_deep_link(ctx, {good, good, "korvell://auth/callback?code=c1&state=other",
                           "korvell://auth/callback?code=c1&state=s1&error=x", "korvell://auth/callback?code=&state=s1",
                           "korvell://auth/callback?code=c1&code=c2&state=s1"});
  auto first = rx.try_receive();
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, (SignInCallback{"c1", "s1", std::string("https://id"), 7}));
  EXPECT_TRUE(rx.try_receive());   // the same callback twice is sent twice
  EXPECT_FALSE(rx.try_receive());  // the refused ones are dropped

  pending->deadline = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  dispatch_deep_link(ctx, {good});
  EXPECT_FALSE(rx.try_receive());
  pending->deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  pending->cancelled->store(true);
  dispatch_deep_link(ctx, {good});
  EXPECT_FALSE(rx.try_receive());
  // A long callback (over the invite limit) still reaches the sign-in rule.
  pending->cancelled->store(false);
  dispatch_deep_link(ctx, {good + "&pad=" + std::string(600, 'p')});
  EXPECT_TRUE(rx.try_receive());
}

TEST(InstanceMessage, RoundTripsAndRefusesDamagedText) {
  InstanceMessage message{{"korvell://interface/a", "korvell://invite?code=" + kCode}, true};
  EXPECT_EQ(decode_instance_message(encode_instance_message(message)), message);
  EXPECT_FALSE(decode_instance_message("korvell-forward-v1\nreopen\n"));  // no end
  EXPECT_FALSE(decode_instance_message("other\nend\n"));
  EXPECT_FALSE(decode_instance_message("korvell-forward-v1\nrm -rf\nend\n"));
  // Links are checked again on the receiving side.
  auto decoded = decode_instance_message("korvell-forward-v1\nlink https://x\nlink korvell://a b\nend\n");
  ASSERT_TRUE(decoded);
  EXPECT_TRUE(decoded->links.empty());
  EXPECT_FALSE(decoded->reopen);
}

}  // namespace
}  // namespace korvell::gpui
