#include "platform/secrets/file_store_warning.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <mutex>

namespace korvell::platform::secrets {

void warn_file_secret_store_once(const std::filesystem::path& file) {
  static std::once_flag once;
  std::call_once(once, [&] {
    fmt::print(stderr,
               "[korvell-secrets] no system secret service is available; secrets are kept in {} "
               "and protected by file permissions only\n",
               file.string());
    std::fflush(stderr);
  });
}

}  // namespace korvell::platform::secrets
