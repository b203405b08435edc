#include "platform/secrets/secret_store_factory.hpp"

#include "platform/secrets/file_secret_store.hpp"
#include "platform/secrets/libsecret_store.hpp"

namespace korvell::platform::secrets {

std::unique_ptr<SecretStore> open_secret_store(const std::filesystem::path& data_folder) {
  if (auto service = LibsecretStore::connect()) return std::move(*service);
  return std::make_unique<FileSecretStore>(data_folder);
}

}  // namespace korvell::platform::secrets
