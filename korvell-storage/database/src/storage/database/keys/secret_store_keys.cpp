#include "storage/database/keys/secret_store_keys.hpp"

namespace korvell::storage {

KeyCallbacks secret_store_key_callbacks(platform::secrets::SecretStore& store) {
  KeyCallbacks callbacks;
  callbacks.context = 1;
  callbacks.read = [&store](std::uint64_t, std::string_view slot) -> Result<std::optional<std::string>> {
    auto secret = store.get(kWorkspaceKeyService, slot);
    if (!secret) return storage_failed();
    if (!secret->has_value()) return std::optional<std::string>();
    return std::optional<std::string>(std::string((*secret)->as_string_view()));
  };
  callbacks.write = [&store](std::uint64_t, std::string_view slot, std::string_view text) -> Result<void> {
    if (!store.set(kWorkspaceKeyService, slot, text)) return storage_failed();
    return {};
  };
  callbacks.remove = [&store](std::uint64_t, std::string_view slot) -> Result<void> {
    if (!store.remove(kWorkspaceKeyService, slot)) return storage_failed();
    return {};
  };
  return callbacks;
}

}  // namespace korvell::storage
