// The store of generic password items, each found by a service and an account
// name (a refresh token under ("korvell", "refresh-token"), a database key
// under ("korvell-workspace", <workspace id>), ...). Secrets are UTF-8 text;
// raw key bytes are stored as their hex. Secrets never appear in error texts
// or logs. Implementations are safe to use from several threads.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "platform/crypto/secret_bytes.hpp"

namespace korvell::platform::secrets {

struct SecretError {
  enum class Kind {
    invalid_argument,  // empty or malformed service, account or secret
    unavailable,       // the backend can't be reached
    storage,           // the backend failed or its data is damaged
  };
  Kind kind;
  std::string message;
};

class SecretStore {
 public:
  virtual ~SecretStore() = default;

  // A missing item is not an error: the result holds no value.
  std::expected<std::optional<crypto::SecretBytes>, SecretError> get(std::string_view service,
                                                                     std::string_view account);
  // Adds the item or replaces its secret.
  std::expected<void, SecretError> set(std::string_view service, std::string_view account, std::string_view secret);
  // True when an item was removed, false when there was none.
  std::expected<bool, SecretError> remove(std::string_view service, std::string_view account);

  // "secret-service" or "file", for diagnostics.
  virtual std::string_view backend_name() const = 0;

 protected:
  // Called with validated arguments only.
  virtual std::expected<std::optional<crypto::SecretBytes>, SecretError> do_get(std::string_view service,
                                                                                std::string_view account) = 0;
  virtual std::expected<void, SecretError> do_set(std::string_view service, std::string_view account,
                                                  std::string_view secret) = 0;
  virtual std::expected<bool, SecretError> do_remove(std::string_view service, std::string_view account) = 0;
};

}  // namespace korvell::platform::secrets
