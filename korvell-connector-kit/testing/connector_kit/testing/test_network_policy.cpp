#include "connector_kit/testing/test_network_policy.hpp"

#include <cstdlib>

#include "platform/url/host.hpp"

namespace korvell::connector_kit {

std::shared_ptr<ProviderHttpTransport> TransportPolicySeam::create(const ProviderHttpConfig& config,
                                                                   NetworkPolicy policy) {
  auto transport = ProviderHttpTransport::create(config, std::move(policy));
  if (!transport) std::abort();
  return *transport;
}

namespace testing {

void ScriptedResolver::script(std::string host, std::vector<std::vector<model::IpAddress>> answers) {
  std::lock_guard lock(state_->mutex);
  state_->answers[std::move(host)] = std::move(answers);
}

void ScriptedResolver::fail(std::string host) {
  std::lock_guard lock(state_->mutex);
  state_->answers.erase(host);
}

HostResolver ScriptedResolver::resolver() const {
  return [state = state_](const std::string& host) -> std::expected<std::vector<model::IpAddress>, std::string> {
    std::lock_guard lock(state->mutex);
    const std::size_t count = state->counts[host]++;
    auto it = state->answers.find(host);
    if (it == state->answers.end() || it->second.empty()) return std::unexpected(std::string("unknown name"));
    return it->second[std::min(count, it->second.size() - 1)];
  };
}

std::size_t ScriptedResolver::lookups(const std::string& host) const {
  std::lock_guard lock(state_->mutex);
  auto it = state_->counts.find(host);
  return it == state_->counts.end() ? 0 : it->second;
}

model::IpAddress ip(std::string_view text) {
  const std::string bracketed =
      text.find(':') != std::string_view::npos ? "[" + std::string(text) + "]" : std::string(text);
  auto host = platform::url::parse_host(bracketed, false);
  if (!host) std::abort();
  if (const auto* v4 = std::get_if<platform::url::Ipv4Host>(&*host)) return *v4;
  if (const auto* v6 = std::get_if<platform::url::Ipv6Host>(&*host)) return *v6;
  std::abort();
}

NetworkPolicy fake_provider_policy(const FakeProvider& fake, const ScriptedResolver& names) {
  const model::IpAddress fake_address = ip("127.0.0.1");
  const std::uint16_t fake_port = fake.port();
  // The fake's own name is answered without the script's lock, which many
  // threads would otherwise queue on.
  HostResolver scripted = names.resolver();
  NetworkPolicy policy;
  policy.resolver = [fake_address,
                     scripted](const std::string& host) -> std::expected<std::vector<model::IpAddress>, std::string> {
    if (host == kFakeProviderHost) return std::vector<model::IpAddress>{fake_address};
    return scripted(host);
  };
  policy.endpoint_allowed = [fake_address, fake_port](const model::IpAddress& address, std::uint16_t port) {
    if (address == fake_address && port == fake_port) return true;
    return is_public_endpoint(address, port);
  };
  policy.extra_trust_anchors_pem = fake.ca_certificate_pem();
  policy.resolver_answers_at_once = true;
  return policy;
}

NetworkPolicy production_rule_policy(const ScriptedResolver& names) {
  return NetworkPolicy{names.resolver(), is_public_endpoint, {}, true};
}

std::shared_ptr<ProviderHttpTransport> transport_for(const ProviderHttpConfig& config, NetworkPolicy policy) {
  return TransportPolicySeam::create(config, std::move(policy));
}

ProviderHttpConfig test_http_config() { return ProviderHttpConfig{8'000, 1'048'576, 5'000, true}; }

}  // namespace testing
}  // namespace korvell::connector_kit
