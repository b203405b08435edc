// The test-only seam of the provider transport: the one place that builds a
// transport with a network policy other than the production one. Production
// targets never link this.
//
// fake_provider_policy allows exactly the fake's address and port beside what
// the production rule allows, resolves the fake's name (and only names the
// test scripted) and trusts the fake's CA; every other check stays on.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "connector_kit/http/network_policy.hpp"
#include "connector_kit/http/provider_http_transport.hpp"
#include "connector_kit/testing/fake_provider.hpp"

namespace korvell::connector_kit {

struct TransportPolicySeam {
  static std::shared_ptr<ProviderHttpTransport> create(const ProviderHttpConfig& config, NetworkPolicy policy);
};

namespace testing {

// Host names answered from a script, at once: each look-up of a name takes the next
// answer of its list, the last one repeating; an unscripted name fails like a
// name that does not exist. An empty answer is a look-up that found nothing.
class ScriptedResolver {
 public:
  void script(std::string host, std::vector<std::vector<model::IpAddress>> answers);
  // Look-ups of this name fail.
  void fail(std::string host);
  HostResolver resolver() const;
  std::size_t lookups(const std::string& host) const;

 private:
  struct State {
    std::mutex mutex;
    std::map<std::string, std::vector<std::vector<model::IpAddress>>> answers;
    std::map<std::string, std::size_t> counts;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

model::IpAddress ip(std::string_view text);

// The fake's name resolves to 127.0.0.1 (further names as `names` scripts);
// 127.0.0.1 with the fake's port, and public addresses, may be reached.
NetworkPolicy fake_provider_policy(const FakeProvider& fake, const ScriptedResolver& names = {});

// The production rule with a scripted resolver and no extra trust.
NetworkPolicy production_rule_policy(const ScriptedResolver& names);

std::shared_ptr<ProviderHttpTransport> transport_for(const ProviderHttpConfig& config, NetworkPolicy policy);

// Timeouts that keep tests quick: 8 s total, 1 MiB, 5 s per chunk, public only.
ProviderHttpConfig test_http_config();

}  // namespace testing
}  // namespace korvell::connector_kit
