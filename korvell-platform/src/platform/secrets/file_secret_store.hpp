// The fallback secret store when no system secret service is available: one
// file in an owner-only folder of the data folder. The secrets are protected by
// file permissions only, and the first store opened in a process says so once
// on standard error.
#pragma once

#include <filesystem>

#include "platform/secrets/secret_store.hpp"

namespace korvell::platform::secrets {

class FileSecretStore final : public SecretStore {
 public:
  // Files live in `<data_folder>/secrets/`; nothing is created until a write.
  explicit FileSecretStore(const std::filesystem::path& data_folder);

  std::string_view backend_name() const override { return "file"; }
  const std::filesystem::path& file_path() const { return file_; }

 protected:
  std::expected<std::optional<crypto::SecretBytes>, SecretError> do_get(std::string_view service,
                                                                        std::string_view account) override;
  std::expected<void, SecretError> do_set(std::string_view service, std::string_view account,
                                          std::string_view secret) override;
  std::expected<bool, SecretError> do_remove(std::string_view service, std::string_view account) override;

 private:
  std::filesystem::path folder_;
  std::filesystem::path file_;
  std::filesystem::path lock_;
};

}  // namespace korvell::platform::secrets
