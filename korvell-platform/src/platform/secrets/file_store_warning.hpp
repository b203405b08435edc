// The one warning that secrets are kept in a plain file.
#pragma once

#include <filesystem>

namespace korvell::platform::secrets {

// Writes the warning to standard error the first time it is called in a
// process; later calls do nothing.
void warn_file_secret_store_once(const std::filesystem::path& file);

}  // namespace korvell::platform::secrets
