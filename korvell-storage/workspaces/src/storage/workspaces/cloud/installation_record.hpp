// The device's installation id as the data folder's record "installation-v1"
// holds it: exactly 32 characters "0"-"9", "a"-"f" and one line feed. The
// record is trusted only while the data folder and the file are private to
// their owner and the file is the one its name refers to.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "storage/database/storage_result.hpp"

namespace korvell::storage {

inline constexpr std::string_view kInstallationRecordName = "installation-v1";

// Every failure, and any other content, is StorageFailed.
Result<std::string> read_installation_id(const std::filesystem::path& data_folder);

}  // namespace korvell::storage
