// The second copy's side of the hand-over: connect to the running copy's
// local socket in the data folder, send the message, and report whether it
// was taken. A missing or dead socket is "not forwarded".
#pragma once

#include <filesystem>

#include "gpui/core/deep_links/instance_message.hpp"

namespace korvell::gpui {

bool forward_to_running_instance(const std::filesystem::path& data_folder, const InstanceMessage& message);

}  // namespace korvell::gpui
