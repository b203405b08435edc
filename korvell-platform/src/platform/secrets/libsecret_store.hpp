// The secret store on the freedesktop Secret Service (GNOME Keyring, KWallet)
// through libsecret: items of one schema with the string attributes "service"
// and "account", kept in the default collection.
#pragma once

#include <expected>
#include <memory>

#include "platform/secrets/secret_store.hpp"

namespace korvell::platform::secrets {

// Built only when libsecret was found; without it `connect` reports the
// backend as unavailable.
class LibsecretStore final : public SecretStore {
 public:
  // Succeeds only when a session bus is reachable and offers the Secret
  // Service (running or activatable) and a lookup works.
  static std::expected<std::unique_ptr<LibsecretStore>, SecretError> connect();

  std::string_view backend_name() const override { return "secret-service"; }

 protected:
  std::expected<std::optional<crypto::SecretBytes>, SecretError> do_get(std::string_view service,
                                                                        std::string_view account) override;
  std::expected<void, SecretError> do_set(std::string_view service, std::string_view account,
                                          std::string_view secret) override;
  std::expected<bool, SecretError> do_remove(std::string_view service, std::string_view account) override;

 private:
  LibsecretStore() = default;
};

}  // namespace korvell::platform::secrets
