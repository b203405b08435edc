// Key callbacks over the platform secret store: each slot is one generic
// password item of the service "korvell-workspace-keys" whose account is the
// slot name.
#pragma once

#include "platform/secrets/secret_store.hpp"
#include "storage/database/keys/database_key.hpp"

namespace korvell::storage {

inline constexpr std::string_view kWorkspaceKeyService = "korvell-workspace-keys";

// REQUIRES: the store outlives the callbacks.
KeyCallbacks secret_store_key_callbacks(platform::secrets::SecretStore& store);

}  // namespace korvell::storage
