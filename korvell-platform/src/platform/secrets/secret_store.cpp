#include "platform/secrets/secret_store.hpp"

#include "platform/unicode/utf8.hpp"

namespace korvell::platform::secrets {
namespace {

// The same rules for every backend, so a secret that one accepts the other
// accepts too: the system secret service stores NUL-terminated UTF-8 only.
bool is_storable_text(std::string_view text) {
  return text.find('\0') == std::string_view::npos && unicode::is_valid_utf8(text);
}

std::expected<void, SecretError> check_item(std::string_view service, std::string_view account) {
  if (service.empty() || account.empty()) {
    return std::unexpected(
        SecretError{SecretError::Kind::invalid_argument, "secret service and account must not be empty"});
  }
  if (!is_storable_text(service) || !is_storable_text(account)) {
    return std::unexpected(
        SecretError{SecretError::Kind::invalid_argument, "secret service and account must be UTF-8 text without NUL"});
  }
  return {};
}

}  // namespace

std::expected<std::optional<crypto::SecretBytes>, SecretError> SecretStore::get(std::string_view service,
                                                                                std::string_view account) {
  if (auto ok = check_item(service, account); !ok) return std::unexpected(ok.error());
  return do_get(service, account);
}

std::expected<void, SecretError> SecretStore::set(std::string_view service, std::string_view account,
                                                  std::string_view secret) {
  if (auto ok = check_item(service, account); !ok) return ok;
  if (!is_storable_text(secret)) {
    return std::unexpected(SecretError{SecretError::Kind::invalid_argument, "a secret must be UTF-8 text without NUL"});
  }
  return do_set(service, account, secret);
}

std::expected<bool, SecretError> SecretStore::remove(std::string_view service, std::string_view account) {
  if (auto ok = check_item(service, account); !ok) return std::unexpected(ok.error());
  return do_remove(service, account);
}

}  // namespace korvell::platform::secrets
