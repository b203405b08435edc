// Picks the secret store for this machine: the system Secret Service when it
// is reachable and answers, else the owner-only file under the data folder.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/secrets/secret_store.hpp"

namespace korvell::platform::secrets {

std::unique_ptr<SecretStore> open_secret_store(const std::filesystem::path& data_folder);

}  // namespace korvell::platform::secrets
